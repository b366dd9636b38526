// Names of the private network, resolved by the gateway. Runs in the thread of a connection.

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/engine/alarm.h"

namespace yrn {

// The address, in host order, that a dotted text spells or that the gateway knows for a name. Once
// the gateway has been asked, waits 20 seconds at most, and no longer than until the hang-up. Adds
// its error lines to `errors`.
std::optional<uint32_t> Curl_yrn_getaddrinfo(const std::string& host,
                                             const std::shared_ptr<Alarm>& alarm, bool verbose,
                                             std::vector<std::string>& errors);

}  // namespace yrn
