// The application's calls about certificates, which are refused unless the environment is ready and
// the tunnel is offline. They give 0 or 1. The public headers declare the two that are exported,
// YRN_API_UndoCAChecking and YRN_API_ImportCert.

#pragma once

#include <cstdint>

namespace yrn {

uint32_t YRN_API_DoCAChecking();

// Add a PEM text of under 3072 characters to the CA table, and remove it again. A tag must be
// given, and means nothing.
uint32_t YRN_API_LoadCACertFile(const char* pem, const char* tag);
uint32_t YRN_API_DeleteCACertFile(const char* pem, uint32_t tag);

// Adds the certificate in a PEM or DER file.
uint32_t YRN_API_LoadCACertFromPath(const char* path);

// Switches checking on and adds the build's CAs. The last step before the environment is ready, so
// that no other thread's login can come first.
void load_built_in_cas();

}  // namespace yrn
