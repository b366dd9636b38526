// Reads certificates and private keys from the forms in which they are handed around.

#pragma once

#include <optional>
#include <string>

#include "base/bytes.h"
#include "host/openssl.h"

namespace yrn {

// Both try DER and then PEM, and give null for anything else. The password may be null.
X509Ptr CSWM_SSL_GetX509FromBuf(ByteView data);
KeyPtr CMTM_GetPrivateKeyFromBuf(ByteView data, const char* password);

struct ClientIdentity {
  X509Ptr certificate;
  KeyPtr key;
};

// Opens a PKCS#12 bundle. It must hold both, and the certificate must be signed with SHA-1 or MD5.
std::optional<ClientIdentity> CMTM_DecomposeClientPFXCert(ByteView data, const char* password);

// The most telling attribute of each name, as raw bytes, cut to 67; empty when there is none.
struct CertificateNames {
  std::string subject;
  std::string issuer;
};
CertificateNames CMTM_GetCertInfo(const X509& certificate);

}  // namespace yrn
