// Chinese texts are UTF-8 in the source; terminals and log hosts expect GBK.

#pragma once

#include <string>
#include <string_view>

namespace yrn {

// Converts a text. Each character that GBK lacks, and each malformed sequence, becomes one '?'.
std::string to_gbk(std::string_view utf8);

}  // namespace yrn
