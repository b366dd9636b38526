// The texts that the commands of the device settings write to a terminal, each in English and in
// Chinese. Chinese texts are UTF-8 here and leave in GBK.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace yrn {

struct CliTextPair {
  const char* english;
  const char* chinese;
};

enum class DeviceText : size_t {
  kWrongCipherPassword,
  kUnusablePassword,
  kBannerPromptStart,  // the quit character follows
  kBannerPromptEnd,
  kConfirmLanguage,
  kEnglishMode,
  kChineseMode,
  kWrongTime,
  kWrongDate,
  kDateOutOfRange,
  kClockSettingError,
  kWrongOffset,
  kYear,
  kMonth,
  kDay,
  kCount,
};

// In DeviceText order.
std::span<const CliTextPair> CLI_DeviceTexts();
// The seven weekdays from Sunday, in Chinese.
std::span<const char* const> CLI_ChineseWeekdays();

// The text in the terminal's language.
std::string CLI_DeviceText(uint32_t terminal, DeviceText text);

}  // namespace yrn
