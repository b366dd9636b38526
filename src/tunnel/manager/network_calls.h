// Calls with which an application tells the tunnel what the host's network is doing. They are not
// exported. Any thread may make them.

#pragma once

#include <cstdint>

namespace yrn {

// While the network is suspended no tunnel is created, no keep-alive is sent and no broken
// connection is made anew. Both give 0.
uint32_t YRN_API_SuspendNetwork();
uint32_t YRN_API_ResumeNetwork();

// Breaks the connections and resumes the tunnel at the gateway's new dotted address. Gives 0, or 1
// for null.
uint32_t YRN_API_Resume(const char* address);

}  // namespace yrn
