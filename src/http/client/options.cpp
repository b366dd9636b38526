#include "http/client/options.h"

#include "http/client/log.h"

namespace yrn {

int32_t set_option(HTTP_SESSION_CB_S& session, int32_t id, OptionValue value) {
  CURL* engine = session.pCurlHandle.get();
  const auto set = [=](auto plain) { return yrn_http_setopt(engine, id, plain); };
  return std::visit(set, value);
}

uint32_t set_options(HTTP_SESSION_CB_S& session, std::initializer_list<EngineOption> options) {
  uint32_t first_failure = YRN_HTTP_OK;
  for (const EngineOption& option : options) {
    const uint32_t result = engine_result(set_option(session, option.id, option.value));
    if (result == YRN_HTTP_OK) continue;
    HTTP_WARNING("%s, error code: %u", option.refusal, result);
    if (first_failure == YRN_HTTP_OK) first_failure = result;
  }
  return first_failure;
}

}  // namespace yrn
