/*
 * Imports a client certificate with its private key and keeps the pair as the one current
 * identity. Depending on the type, the two come from a PKCS#12 bundle or from separate buffers;
 * both ways meet in check_and_save(), which replaces the stored identity only when its checks have
 * passed, so a failed import leaves the earlier one in place. Readers receive a shared reference
 * to an identity that is not changed after it is stored. A later import or cleaning therefore does
 * not disturb those still using it.
 */
#include "tunnel/crypto/client_certificate.h"

#include <openssl/x509v3.h>
#include <strings.h>

#include <mutex>

#include "host/immortal.h"
#include "log/log.h"

namespace yrn {
namespace {

// In bytes, and applied to a whole PKCS#12 bundle as well as to a single certificate; 3072 itself
// is accepted.
constexpr uint32_t kMaxCertificateSize = 3072;

// The mutex guards the pointer, not the identity behind it, which is const and is replaced as a
// whole.
struct ClientCertTable {
  std::mutex mutex;
  std::shared_ptr<const ClientIdentity> identity;
};

Immortal<ClientCertTable> g_table;

void CMTM_SaveClientCertInfo(std::shared_ptr<const ClientIdentity> identity) {
  const std::lock_guard lock(g_table->mutex);
  g_table->identity = std::move(identity);
}

bool is_single_object(uint16_t type) { return type == YRN_CERT_DER || type == YRN_CERT_PEM; }

// Looks at type, pointer and length only; whether the bytes are a key shows later, when they are
// read.
uint32_t check_key_info(const ClientCertImportInfo& info) {
  if (!is_single_object(info.private_key_type)) {
    CMTM_ERR("Client private key type is error:[%u]!", info.private_key_type);
    return YRN_CERT_ERR_TYPE;
  }
  if (info.private_key == nullptr) {
    CMTM_ERR("No private key input!");
    return YRN_CERT_ERR_NO_KEY;
  }
  if (info.private_key_length == 0) {
    CMTM_ERR("Input private key len is zero!");
    return YRN_CERT_ERR_NO_KEY;
  }
  return YRN_CERT_OK;
}

// The separate key fields are checked only for DER and PEM. A PKCS#12 bundle carries its own key,
// so they may be left empty there.
uint32_t CMTM_CheckClientCACertInfo(const ClientCertImportInfo& info) {
  if (is_single_object(info.certificate_type)) {
    if (const uint32_t error = check_key_info(info); error != YRN_CERT_OK) return error;
  } else if (info.certificate_type != YRN_CERT_PKCS12) {
    CMTM_ERR("Client cert type is error:[%u]!", info.certificate_type);
    return YRN_CERT_ERR_TYPE;
  }
  if (info.certificate_length > kMaxCertificateSize) {
    CMTM_ERR("Client cert len is too long:[%u]!", info.certificate_length);
    return YRN_CERT_ERR_TOO_LONG;
  }
  return YRN_CERT_OK;
}

bool CMTM_CheckSubject(const X509& certificate, std::string_view expected) {
  const std::string subject = CMTM_GetCertInfo(certificate).subject;
  // The sizes must agree first, because strncasecmp() stops after the subject's length: "client"
  // would otherwise match an expected "client-7". As CMTM_GetCertInfo() cuts the subject to 67
  // bytes, a longer expected text cannot match.
  const bool same = subject.size() == expected.size() &&
                    strncasecmp(subject.data(), expected.data(), subject.size()) == 0;
  if (!same) CMTM_ERR("Check subject error!");
  return same;
}

// Tells whether the certificate's public key belongs to this private key.
bool CMTM_CheckPrivateKey(const ClientIdentity& identity) {
  const OpensslErrorScope errors;
  return X509_check_private_key(identity.certificate.get(), identity.key.get()) == 1;
}

// The first check to fail decides the error: subject, then purpose, then key. A null
// `expected_subject` accepts whatever subject the certificate has. Both pointers in `identity`
// must be set, since the certificate is dereferenced.
uint32_t check_and_save(ClientIdentity identity, const char* expected_subject) {
  if (expected_subject != nullptr && !CMTM_CheckSubject(*identity.certificate, expected_subject)) {
    return YRN_CERT_ERR_SUBJECT;
  }
  // The final 0 asks about an end certificate, not an issuing one. Only 1 counts as a yes, because
  // OpenSSL also has results for errors.
  if (X509_check_purpose(identity.certificate.get(), X509_PURPOSE_SSL_CLIENT, 0) != 1) {
    CMTM_ERR("The client cert content is invalid!");
    return YRN_CERT_ERR_PURPOSE;
  }
  if (!CMTM_CheckPrivateKey(identity)) return YRN_CERT_ERR_KEY_MISMATCH;
  CMTM_SaveClientCertInfo(std::make_shared<ClientIdentity>(std::move(identity)));
  return YRN_CERT_OK;
}

// The key is read before the certificate, so when both are unreadable the log names the key. The
// error code is the same for either.
uint32_t CMTM_ImportCertAndPrivateKey(const ClientCertImportInfo& info,
                                      const char* expected_subject) {
  if (const uint32_t error = CMTM_CheckClientCACertInfo(info); error != YRN_CERT_OK) {
    CMTM_ERR("Check client cert info error!");
    return error;
  }
  KeyPtr key =
      CMTM_GetPrivateKeyFromBuf(bytes_at(info.private_key, info.private_key_length), info.password);
  if (!key) {
    CMTM_ERR("Get client cert private key error!");
    return YRN_CERT_ERR_FAILED;
  }
  X509Ptr certificate =
      CSWM_SSL_GetX509FromBuf(bytes_at(info.certificate, info.certificate_length));
  if (!certificate) {
    CMTM_ERR("Get X509 client certerror!");
    return YRN_CERT_ERR_FAILED;
  }
  const uint32_t result =
      check_and_save({std::move(certificate), std::move(key)}, expected_subject);
  if (result == YRN_CERT_ERR_SUBJECT) CMTM_ERR("Check client cert subject error!");
  if (result == YRN_CERT_ERR_KEY_MISMATCH) CMTM_ERR("Check private key error!");
  return result;
}

// The password opens the bundle here, while for separate buffers it belongs to the key.
uint32_t CMTM_ImportPFXCertAndPrivateKey(const ClientCertImportInfo& info,
                                         const char* expected_subject) {
  if (const uint32_t error = CMTM_CheckClientCACertInfo(info); error != YRN_CERT_OK) return error;
  auto identity = CMTM_DecomposeClientPFXCert(bytes_at(info.certificate, info.certificate_length),
                                              info.password);
  if (!identity) {
    CMTM_ERR("To decompose PKCS12 Cert is failed!");
    return YRN_CERT_ERR_FAILED;
  }
  const uint32_t result = check_and_save(std::move(*identity), expected_subject);
  if (result == YRN_CERT_ERR_SUBJECT) CMTM_ERR("Check Subject error");
  return result;
}

}  // namespace

// Works on the buffers in `info` and opens no file. The certificate pointer is tested here because
// the later checks look only at its type and length.
uint32_t CMTM_API_ImportClientCACertFromFile(const ClientCertImportInfo& info,
                                             const char* expected_subject) {
  if (info.certificate == nullptr) {
    CMTM_ERR("Parameter error!");
    return YRN_CERT_ERR_FAILED;
  }
  // Types that are unknown take the second way too, where CMTM_CheckClientCACertInfo() turns them
  // down with YRN_CERT_ERR_TYPE.
  return info.certificate_type == YRN_CERT_PKCS12
             ? CMTM_ImportPFXCertAndPrivateKey(info, expected_subject)
             : CMTM_ImportCertAndPrivateKey(info, expected_subject);
}

// Drops only the table's own reference; the key is freed once the last holder lets go of it.
void CMTM_API_CleanClientCert() {
  CMTM_SaveClientCertInfo(nullptr);
  CMTM_NOTICE("Clean the client cert table ok!");
}

// Gives null before the first import and after cleaning. Take certificate and key from one result:
// between two calls an import may put another pair in place, and the halves would not match.
std::shared_ptr<const ClientIdentity> client_identity() {
  const std::lock_guard lock(g_table->mutex);
  return g_table->identity;
}

}  // namespace yrn
