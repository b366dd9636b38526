// The parts of a session's next request. Each call takes the manager mutex, and gives 0, a refusal
// of with_session, or what <yrn/http.h> lists for the exported call above it.

#pragma once

#include <yrn/http.h>

#include <cstdint>

namespace yrn {

uint32_t HTTP_SessionCBSetMethod(uint32_t handle, const char* method);
uint32_t HTTP_SessionCBDupUrl(uint32_t handle, const char* url);
uint32_t HTTP_SessionCBAddHead(uint32_t handle, const char* type, const char* value);
uint32_t HTTP_SessionCBDupBody(uint32_t handle, const HTTP_BODY_S& body);

}  // namespace yrn
