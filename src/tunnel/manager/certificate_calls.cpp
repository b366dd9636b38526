#include "tunnel/manager/certificate_calls.h"

#include <yrn/certificate.h>
#include <yrn/environment.h>

#include <array>
#include <string>

#include "base/base64.h"
#include "build_settings.h"
#include "log/log.h"
#include "os/error.h"
#include "os/files.h"
#include "os/kernel/sdk_state.h"
#include "tunnel/crypto/client_certificate.h"
#include "tunnel/link/ca_table.h"
#include "tunnel/manager/context.h"

namespace yrn {
namespace {

constexpr size_t kLoadedTextLimit = 3072;
constexpr size_t kDeletedTextLimit = 16384;
constexpr std::string_view kPemBegin = "-----BEGIN CERTIFICATE-----";

std::string pem_of(ByteView der) {
  constexpr size_t kLineLength = 64;
  const std::string digits = base64_encode(der);
  std::string pem = std::string{kPemBegin} + '\n';
  for (size_t at = 0; at < digits.size(); at += kLineLength) {
    pem += digits.substr(at, kLineLength) + '\n';
  }
  return pem + "-----END CERTIFICATE-----\n";
}

uint32_t switch_ca_checking(bool on) {
  if (sdk_state().check_ca == on) {
    CMTM_NOTICE("Already set %sto check CA!", on ? "" : "not ");
    return VOS_OK;
  }
  if (!tunnel_offline()) {
    const LogLevel level = on ? LogLevel::kErr : LogLevel::kWarn;
    LOG_WITH_ID(sdk_log_id(LogModule::kCmtm, level), level,
                "Can't set CA checking flag when tunnel is not offline!");
    return VOS_ERR;
  }
  sdk_state().check_ca = on;
  return VOS_OK;
}

bool may_add_certificate() {
  if (!environment_ready()) return false;
  if (tunnel_offline()) return true;
  CMTM_ERR("Can't add CA file to table when tunnel is not offline!");
  return false;
}

uint32_t add_ca(std::string_view text) try {
  if (text.size() >= kLoadedTextLimit) {
    CMTM_ERR("CA file[%zu] is too long", text.size());
    return VOS_ERR;
  }
  const uint32_t result = CSWM_API_AddCAToTable(text);
  if (result != VOS_OK) CMTM_ERR("Load CA file to table error!");
  return result;
} catch (const std::bad_alloc&) {
  return VOS_ERR;
}

}  // namespace

uint32_t YRN_API_DoCAChecking() { return environment_ready() ? switch_ca_checking(true) : VOS_ERR; }

extern "C" uint32_t YRN_API_UndoCAChecking() {
  return environment_ready() ? switch_ca_checking(false) : VOS_ERR;
}

uint32_t YRN_API_LoadCACertFile(const char* pem, const char* tag) {
  if (pem == nullptr || tag == nullptr) {
    CMTM_ERR("API load CA certfile parameter error!");
    return VOS_ERR;
  }
  return may_add_certificate() ? add_ca(pem) : VOS_ERR;
}

uint32_t YRN_API_DeleteCACertFile(const char* pem, uint32_t tag) {
  if (pem == nullptr || tag == 0) {
    CMTM_ERR("API delete CA certfile parameter error!");
    return VOS_ERR;
  }
  if (!environment_ready()) return VOS_ERR;
  if (!tunnel_offline()) {
    CMTM_WARN("Can't delete CA from table when tunnel is not offline!");
    return VOS_ERR;
  }
  const std::string_view text{pem};
  if (text.size() >= kDeletedTextLimit) {
    CMTM_WARN("CA file[%zu] is too long", text.size());
    return VOS_ERR;
  }
  const uint32_t result = CSWM_API_DelCAFromTable(text);
  if (result != VOS_OK) CMTM_WARN("Delete CA file from table error!");
  return result;
}

uint32_t YRN_API_LoadCACertFromPath(const char* path) {
  FileHandle file = path != nullptr ? host::open_for_reading(path) : nullptr;
  std::array<uint8_t, kLoadedTextLimit> buffer{};  // a file that fills it is too long in any form
  uint32_t size = 0;
  if (!file || VOS_ReadFile(file, buffer, size) != 0 || size == 0) return VOS_ERR;

  const ByteView content = ByteView{buffer}.first(size);
  const std::string pem =
      text_of(content).starts_with(kPemBegin) ? std::string{text_of(content)} : pem_of(content);
  return YRN_API_LoadCACertFile(pem.c_str(), path);
}

void load_built_in_cas() {
  switch_ca_checking(true);
  for (const char* const pem : build_settings::kCaCertificates) add_ca(pem);
}

extern "C" uint32_t YRN_API_ImportCert(const ClientCertImportInfo* info, uint32_t /*reserved*/,
                                       const char* expected_subject) try {
  if (!may_add_certificate()) return YRN_CERT_ERR_FAILED;
  CMTM_API_CleanClientCert();
  if (info == nullptr) return YRN_CERT_OK;

  const uint32_t result = CMTM_API_ImportClientCACertFromFile(*info, expected_subject);
  if (result == YRN_CERT_OK) {
    CMTM_NOTICE("YRN import client cert OK!");
  } else {
    CMTM_ERR("YRN import client  cert error!");
  }
  return result;
} catch (const std::bad_alloc&) {
  return YRN_CERT_ERR_FAILED;
}

}  // namespace yrn
