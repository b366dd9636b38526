/*
 * Keeps up to 16 parsed CA certificates in memory and adds them to an OpenSSL store on request.
 * One mutex guards the list, and an entry is found, for removal or as a duplicate, by the exact
 * text with which it was added.
 */
#include "tunnel/link/ca_table.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/immortal.h"
#include "log/log.h"
#include "os/error.h"
#include "os/mutex.h"
#include "tunnel/crypto/certificate_formats.h"

namespace yrn {
namespace {

constexpr size_t kMaxCAs = 16;

struct CswmCASession {
  std::string text;
  X509Ptr certificate;
};

struct CswmCATable {
  OsalMutex mutex;
  std::vector<CswmCASession> entries;
};

Immortal<CswmCATable> g_table;

// The caller holds the mutex for as long as it uses the iterator. Bytes are compared, not
// certificates: the same certificate as PEM and as DER takes two places.
auto CSWM_FindCASessionInTable(std::string_view text) {
  return std::ranges::find(g_table->entries, text, &CswmCASession::text);
}

}  // namespace

uint32_t CSWM_API_AddCAToTable(std::string_view text) {
  X509Ptr certificate = CSWM_SSL_GetX509FromBuf(bytes_of(text));
  if (!certificate) {
    CSWM_ERR("Error to get X509 from buf");
    return VOS_ERR;
  }
  const MutexLock lock(g_table->mutex);
  // This comes before the search for a duplicate, so a full table refuses even a text that it
  // holds.
  if (g_table->entries.size() == kMaxCAs) {
    CSWM_ERR("CA number is overflow!");
    return VOS_ERR;
  }
  if (CSWM_FindCASessionInTable(text) != g_table->entries.end()) {
    CSWM_NOTICE("CA is duplicate!");
    return VOS_OK;
  }
  g_table->entries.push_back({std::string{text}, std::move(certificate)});
  return VOS_OK;
}

uint32_t CSWM_API_DelCAFromTable(std::string_view text) {
  const MutexLock lock(g_table->mutex);
  const auto entry = CSWM_FindCASessionInTable(text);
  if (entry == g_table->entries.end()) {
    CSWM_ERR("Can't find the CA session in table.");
    return VOS_ERR;
  }
  g_table->entries.erase(entry);
  return VOS_OK;
}

void CSWM_API_DestroyCATable() {
  const MutexLock lock(g_table->mutex);
  g_table->entries.clear();
  CMTM_ERR("Clean the CA table ok!");
}

size_t ca_table_size() {
  const MutexLock lock(g_table->mutex);
  return g_table->entries.size();
}

uint32_t CSWM_AddCAFromTable(X509_STORE& store) {
  const MutexLock lock(g_table->mutex);
  for (const CswmCASession& entry : g_table->entries) {
    // The store takes its own reference, so the entry can be deleted from the table while the
    // store lives on. After a failure the store keeps the certificates added before it.
    if (X509_STORE_add_cert(&store, entry.certificate.get()) != 1) {
      CSWM_ERR("Add CA cert error.");
      return VOS_ERR;
    }
  }
  return VOS_OK;
}

}  // namespace yrn
