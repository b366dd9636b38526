// Named outputs that modules may register with the information center, each with its channel,
// language and function; IC_OutputInfo hands every item to those whose channel lets it through.
// Any thread may register and output; an output's function runs without the list's lock.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yrn {

using OutputLanguage = uint32_t (*)();  // kIcChinese or kIcEnglish
using OutputFunction = void (*)(const char* line);

struct IcOutput {
  std::string name;         // up to 20 characters
  std::string description;  // up to 30
  uint32_t channel = 0;
  uint32_t default_channel = 0;
  OutputLanguage language = nullptr;
  OutputFunction output = nullptr;
};

// Forgets every output: 0.
uint32_t IC_OutInit();

// 0, or 1 for a channel of 10 or more, a name or description that is null or too long, an empty or
// reserved name, a name that is registered already, or no memory.
uint32_t IC_RegOutput(const char* name, const char* description, OutputLanguage language,
                      uint32_t channel, OutputFunction output);
// By the exact name in any case: 0, or 1 when there is none.
uint32_t IC_UnregOutput(const char* name);
// The output of that name in any case, else the first whose name it begins.
std::optional<IcOutput> IC_FindOutput(std::string_view name);
// Moves the output of exactly that name, in any case, to the channel: 0, or 1 for none or a
// channel of 10 or more.
uint32_t set_output_channel(std::string_view name, uint32_t channel);
// 1 for "console", "monitor", "snmp", "logbuffer", "loghost" and "trapbuffer" in any case.
uint32_t IC_IsReservedOutputName(std::string_view name);

std::vector<IcOutput> registered_outputs();

void IC_OutputInfo(uint32_t info_id, const char* module_name, uint32_t slot, uint8_t level,
                   const char* mnemonic, const char* chinese_text, const char* english_text);

}  // namespace yrn
