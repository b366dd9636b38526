/*
 * Turns bytes into OpenSSL certificates and private keys, and reads telling names out of
 * certificates. The two buffer readers try DER and fall back to PEM. A PKCS#12 bundle is opened in
 * the legacy library context, then its certificate and key are written out as DER and passed
 * through those same readers once the usual context is back. Failure shows as a null pointer or an
 * empty optional.
 */
#include "tunnel/crypto/certificate_formats.h"

#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <strings.h>

#include <array>
#include <vector>

#include "base/scope_exit.h"
#include "host/legacy_crypto.h"
#include "log/log.h"

namespace yrn {
namespace {

// Counted in bytes, so the cut may fall inside a multi-byte character.
constexpr size_t kMaxNameSize = 67;

// BIO_new_mem_buf() takes an int and reads a negative length as "up to the terminator", hence the
// upper limit. The BIO does not copy, so `data` must outlive it.
BioPtr reader_of(ByteView data) {
  if (data.empty() || data.size() > INT32_MAX) return nullptr;
  return BioPtr{BIO_new_mem_buf(data.data(), static_cast<int>(data.size()))};
}

// Given no pass phrase at all, OpenSSL would ask for one at the terminal.
void* pass_phrase(const char* password) {
  return const_cast<char*>(password != nullptr ? password : "");
}

template <typename T>
std::vector<uint8_t> der_of(const T& object, int (*encode)(const T*, unsigned char**)) {
  // The first call, with no buffer, only gives the size; an error is negative and becomes an empty
  // vector. The second call moves its pointer past what it wrote, so it gets a copy and not the
  // vector's own.
  std::vector<uint8_t> der(std::max(encode(&object, nullptr), 0));
  unsigned char* end = der.data();
  if (!der.empty()) encode(&object, &end);
  return der;
}

// Old bundles are enciphered with RC2, so this thread works in the legacy context meanwhile.
std::optional<ClientIdentity> open_bundle(ByteView data, const char* password) {
  OSSL_LIB_CTX* const usual = OSSL_LIB_CTX_set0_default(legacy_crypto_context());
  const ScopeExit restore([usual] { OSSL_LIB_CTX_set0_default(usual); });

  // d2i_PKCS12() advances the pointer it is given, so it works on a copy.
  const unsigned char* next = data.data();
  const Owned<PKCS12, PKCS12_free> bundle{d2i_PKCS12(nullptr, &next, std::ssize(data))};
  if (!bundle) {
    CMTM_ERR("To get PFX cert from BIO is failed!");
    return std::nullopt;
  }
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  const int parsed = PKCS12_parse(bundle.get(), password, &key, &certificate, nullptr);
  // Takes ownership before the check, so that a lone key or certificate is freed on failure. The
  // result of the parse is not enough, because a bundle that lacks one of the two can still parse.
  ClientIdentity identity{X509Ptr{certificate}, KeyPtr{key}};
  if (parsed != 1 || !identity.certificate || !identity.key) {
    CMTM_ERR("To get client cert / private key from PFX cert is failed!");
    return std::nullopt;
  }
  return identity;
}

bool CMTM_CheckCertSignAlg(const X509& certificate) {
  // Judged by how the long name begins: sha1WithRSAEncryption matches, sha256WithRSAEncryption
  // does not.
  const char* const name = OBJ_nid2ln(X509_get_signature_nid(&certificate));
  return name != nullptr && (strncasecmp(name, "sha1", 4) == 0 || strncasecmp(name, "md5", 3) == 0);
}

// The last entry of its kind counts.
std::string CMTM_GetNameEntryText(const X509_NAME* name, int nid) {
  int last = -1;
  // Each search starts behind the index it is given, so -1 begins at the first entry. With matches
  // at 0 and 3 the loop leaves `last` at 3.
  for (int at = -1; (at = X509_NAME_get_index_by_NID(name, nid, at)) >= 0;) last = at;
  if (last < 0) return {};
  const ASN1_STRING* const value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, last));
  const ByteView bytes = bytes_at(ASN1_STRING_get0_data(value), ASN1_STRING_length(value));
  return std::string{text_of(bytes).substr(0, kMaxNameSize)};
}

// The order of the list is the order of preference: a name with only an organization and a country
// gives the organization.
std::string telling_attribute(const X509_NAME* name) {
  for (const int nid :
       {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress,
        NID_localityName, NID_stateOrProvinceName, NID_countryName}) {
    if (std::string text = CMTM_GetNameEntryText(name, nid); !text.empty()) return text;
  }
  return {};
}

}  // namespace

X509Ptr CSWM_SSL_GetX509FromBuf(ByteView data) {
  const OpensslErrorScope errors;
  const unsigned char* next = data.data();
  // A failed DER attempt is normal for PEM input, so it is logged for debugging only.
  if (X509Ptr certificate{d2i_X509(nullptr, &next, std::ssize(data))}) return certificate;

  CMTM_DEBUG("The Cert is not DER!");
  const BioPtr pem = reader_of(data);
  X509Ptr certificate{pem ? PEM_read_bio_X509(pem.get(), nullptr, nullptr, pass_phrase(nullptr))
                          : nullptr};
  if (!certificate) CMTM_DEBUG("The Cert is not PEM!");
  return certificate;
}

KeyPtr CMTM_GetPrivateKeyFromBuf(ByteView data, const char* password) {
  const OpensslErrorScope errors;
  const unsigned char* next = data.data();
  // The password plays no part in this attempt; it is used for an enciphered PEM key.
  if (KeyPtr key{d2i_AutoPrivateKey(nullptr, &next, std::ssize(data))}) return key;

  CSWM_DEBUG("The client private key is not DER format!");
  const BioPtr pem = reader_of(data);
  KeyPtr key{pem ? PEM_read_bio_PrivateKey(pem.get(), nullptr, nullptr, pass_phrase(password))
                 : nullptr};
  if (!key) CSWM_ERR("The client private key is not PEM nor DER format!");
  return key;
}

std::optional<ClientIdentity> CMTM_DecomposeClientPFXCert(ByteView data, const char* password) {
  const OpensslErrorScope errors;
  const auto opened = open_bundle(data, password);
  // open_bundle() has put the usual context back by now, and a value from it holds both pointers,
  // so the certificate can be dereferenced.
  if (!opened || !CMTM_CheckCertSignAlg(*opened->certificate)) return std::nullopt;

  // Read anew, the two belong to the context in which they will be used.
  std::vector<uint8_t> key = der_of(*opened->key, i2d_PrivateKey);
  ClientIdentity identity{CSWM_SSL_GetX509FromBuf(der_of(*opened->certificate, i2d_X509)),
                          CMTM_GetPrivateKeyFromBuf(key, nullptr)};
  // The vector holds the private key in the clear, so it is wiped before its memory is released.
  // This precedes the check below so that a failed reading is covered too.
  OPENSSL_cleanse(key.data(), key.size());
  if (!identity.certificate || !identity.key) return std::nullopt;
  return identity;
}

// The names still belong to the certificate, but the strings are copies and may outlive it.
CertificateNames CMTM_GetCertInfo(const X509& certificate) {
  return {telling_attribute(X509_get_subject_name(&certificate)),
          telling_attribute(X509_get_issuer_name(&certificate))};
}

}  // namespace yrn
