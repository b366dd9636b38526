// Collects the SDK log's errors, warnings and notices, from every thread.

#pragma once

#include <string>
#include <vector>

namespace yrn::test {

// Switches logging on at the default level, with a callback that keeps the lines.
void collect_log_lines();

// The messages collected since the last call, without header and newline.
std::vector<std::string> take_log_messages();

}  // namespace yrn::test
