// The CA certificates against which the gateway's certificate is verified. Each is known by its
// text, DER or PEM. A change takes effect at the next handshake. Any thread may call; results are
// 0 for success and 1 for failure.

#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace yrn {

// Also succeeds for a text that is there already. Fails for one that is no certificate, and when
// the table holds 16.
uint32_t CSWM_API_AddCAToTable(std::string_view text);
uint32_t CSWM_API_DelCAFromTable(std::string_view text);
void CSWM_API_DestroyCATable();

size_t ca_table_size();
uint32_t CSWM_AddCAFromTable(X509_STORE& store);

}  // namespace yrn
