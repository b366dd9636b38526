// Options of a session's engine handle. The caller holds the manager mutex.

#pragma once

#include <cstdint>
#include <initializer_list>
#include <variant>

#include "http/client/session.h"

namespace yrn {

// libcurl reads its values from a variable argument list, where an int would be the wrong size.
// Its read and write callbacks have the same type.
using OptionValue = std::variant<long, const void*, curl_write_callback, curl_xferinfo_callback>;

struct EngineOption {
  int32_t id;
  OptionValue value;
  const char* refusal;  // for the log
};

// The client's result for one of the engine's.
constexpr uint32_t engine_result(int32_t code) {
  return code == CURLE_OK ? YRN_HTTP_OK : YRN_HTTP_ENGINE_ERROR + code;
}

// Gives the engine's code.
int32_t set_option(HTTP_SESSION_CB_S& session, int32_t id, OptionValue value);

// Tries them all and logs those that are refused. Gives 0, or the engine error of the first such.
uint32_t set_options(HTTP_SESSION_CB_S& session, std::initializer_list<EngineOption> options);

}  // namespace yrn
