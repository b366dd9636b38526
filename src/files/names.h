// Enciphered names. Each name of a path is padded with zeros, enciphered on its own from a zero
// chaining value and written in Base64, so equal names are stored alike.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/keys/user_key.h"

namespace yrn {

// Takes the next token off the front of `rest`; empty when there is none.
std::string_view FSM_Tool_StrTok(std::string_view& rest, std::string_view delimiters);
std::string_view FSM_Tool_SkipSlashes(std::string_view path);

// Whether a name in a listing has a length that an enciphered name can have.
bool may_be_enciphered(std::string_view name);

// The names of a relative path, joined by single slashes. A name that does not code or decode
// gives kFsmBadName; the output then holds the names before it.
int32_t decipher_names(const FsmKey& key, std::string_view stored, std::string& plain);

// Likewise under the name key, which is the steady key.
int32_t FSM_Tool_EncFolder(std::string_view plain, std::string& stored);
int32_t FSM_Tool_DecFolder(std::string_view stored, std::string& plain);

}  // namespace yrn
