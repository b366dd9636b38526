// The answer that stands in for a page or an image which may not be shown. Nothing starts it.

#pragma once

#include <string>
#include <string_view>

#include "http/engine/handle.h"

namespace yrn {

enum class ImageType { kNone = 0, kJpg = 1, kPng = 2, kBmp = 3 };

// By the text after the last dot, in any case, which need only be the start of the type's name.
ImageType Curl_yrn_image_type(std::string_view name);

// Writes the head of a 302 to the header callback, or else the write callback, and makes that the
// handle's response code.
void Curl_yrn_deny_redirect(const std::string& location, const std::string& type,
                            EngineHandle& handle);

// Answers with the deny page if the handle's deny flag is set, and with an empty image for the name
// of one. Tells whether it answered.
bool Curl_yrn_deny_check(std::string_view name, EngineHandle& handle);

}  // namespace yrn
