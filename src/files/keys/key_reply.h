// Reads the gateway's answer to a key request. No log line holds any of its text.

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace yrn {

// A number that the reply lacks is 0. One that it gives as negative is empty here: the old value
// stands.
struct KeyReply {
  std::optional<uint32_t> index;
  std::optional<uint32_t> cycle;
  std::optional<uint32_t> center;
  std::optional<uint32_t> expire_time;  // seconds
  std::string_view key;                 // within the text; 1 to 64 bytes
};

// The text between the first "<tag...>" and the first "</tag". A longer name that begins with the
// tag matches too.
std::optional<std::string_view> FSM_GetElementValue(std::string_view text, const char* tag);

// Nothing for a reply without a usable key, or with a garbled number.
std::optional<KeyReply> FSM_ParseUserKey(std::string_view text);

}  // namespace yrn
