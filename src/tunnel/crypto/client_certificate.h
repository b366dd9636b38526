// The certificate and key with which this client proves itself to the gateway. They stay until the
// next import. Any thread may call.

#pragma once

#include <yrn/certificate.h>

#include <cstdint>
#include <memory>

#include "tunnel/crypto/certificate_formats.h"

namespace yrn {

// Checks the certificate and keeps it. Gives a result of YRN_API_ImportCert.
uint32_t CMTM_API_ImportClientCACertFromFile(const ClientCertImportInfo& info,
                                             const char* expected_subject);

void CMTM_API_CleanClientCert();

// Null when there is none.
std::shared_ptr<const ClientIdentity> client_identity();

}  // namespace yrn
