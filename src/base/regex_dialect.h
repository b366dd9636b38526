// The two rewrites that turn a pattern in the dialect of regex.h into one for the engine.

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yrn {

// Nothing for a pattern that is refused for its underscores.
std::optional<std::string> expand_underscores(std::string_view pattern);

// Makes plain what the engine would refuse or take for an operator, and the dialect does not.
// Syntax errors are left for the engine to find.
std::string quote_for_engine(std::string_view pattern);

}  // namespace yrn
