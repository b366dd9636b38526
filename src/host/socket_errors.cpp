// Socket errors in BSD numbering, which is what the tunnel's logic and its log lines speak.

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/socket.h"

namespace yrn::host {
namespace {

struct ErrorNumber {
  int host;
  int bsd;
};

// Apart from those listed, the numbers up to ERANGE are the same on both sides.
// clang-format off
constexpr ErrorNumber kErrorNumbers[] = {
    {EAGAIN, 35},          {EINPROGRESS, 35},     {EALREADY, 37},        {ENOTSOCK, 38},
    {EDESTADDRREQ, 39},    {EMSGSIZE, 40},        {EPROTOTYPE, 41},      {ENOPROTOOPT, 42},
    {EPROTONOSUPPORT, 43}, {ESOCKTNOSUPPORT, 44}, {EOPNOTSUPP, 45},      {EPFNOSUPPORT, 46},
    {EAFNOSUPPORT, 47},    {EADDRINUSE, 48},      {EADDRNOTAVAIL, 49},   {ENETDOWN, 50},
    {ENETUNREACH, 51},     {ENETRESET, 52},       {ECONNABORTED, 53},    {ECONNRESET, 54},
    {ENOBUFS, 55},         {EISCONN, 56},         {ENOTCONN, 57},        {ESHUTDOWN, 58},
    {ETOOMANYREFS, 59},    {ETIMEDOUT, 60},       {ECONNREFUSED, 61},    {ELOOP, 62},
    {ENAMETOOLONG, 63},    {EHOSTDOWN, 64},       {EHOSTUNREACH, 65},
};
// clang-format on

}  // namespace

int bsd_error_number(int host_error) {
  const auto* row = std::ranges::find(kErrorNumbers, host_error, &ErrorNumber::host);
  if (row != std::end(kErrorNumbers)) return row->bsd;
  return host_error <= ERANGE ? host_error : EIO;
}

const char* bsd_error_text(int number) {
  const auto* row = std::ranges::find(kErrorNumbers, number, &ErrorNumber::bsd);
  const char* text = nullptr;
  if (row != std::end(kErrorNumbers)) {
    text = strerrordesc_np(row->host);
  } else if (number <= ERANGE) {
    text = strerrordesc_np(number);
  }
  return text ? text : "Unknown error";
}

}  // namespace yrn::host
