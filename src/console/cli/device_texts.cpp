// The device commands' texts.

#include "console/cli/device_texts.h"

#include "console/cli/command_handler.h"

namespace yrn {
namespace {

constexpr CliTextPair kTexts[] = {
    {"\r\n% Wrong cipher password", "\r\n% 密文密码错误"},
    {"\r\n% The password must have 1 to 16 visible characters and no blank",
     "\r\n% 密码必须为1到16个可见字符，且不含空格"},
    {"\r\nInput banner text, and quit with the character '", "\r\n请输入标题文字，并以字符'"},
    {"'.\r\n ", "'结束。\r\n "},
    {"\r\nChange language mode, confirm? [Y/N]", "\r\n改变语言模式，确认吗？[Y/N]"},
    {"\r\n% Change to English mode. ", "\r\n% 切换到英文模式。"},
    {"\r\n% Change to Chinese mode. ", "\r\n% 切换到中文模式。"},
    {"\r\n% Wrong time parameter .", "\r\n% 错误的时间参数。"},
    {"\r\n% Wrong date parameter .", "\r\n% 错误的日期参数。"},
    {"\r\n % The date is out of range([UTC 00:00:00 2000/01/01] to [UTC 23:59:59 2099/12/31])",
     "\r\n % 日期超出范围（[UTC 00:00:00 2000/01/01] 到 [UTC 23:59:59 2099/12/31]）"},
    {"\r\n% Clock setting error!", "\r\n% 时钟设置错误！"},
    {"\r\n% Wrong time parameter to offset.", "\r\n% 时区偏移的时间参数错误。"},
    {"/", "年"},
    {"/", "月"},
    {"", "日"},
};
static_assert(std::size(kTexts) == static_cast<size_t>(DeviceText::kCount));

constexpr const char* kChineseWeekdays[] = {"星期日", "星期一", "星期二", "星期三",
                                            "星期四", "星期五", "星期六"};

}  // namespace

std::span<const CliTextPair> CLI_DeviceTexts() { return kTexts; }

std::span<const char* const> CLI_ChineseWeekdays() { return kChineseWeekdays; }

std::string CLI_DeviceText(uint32_t terminal, DeviceText text) {
  const CliTextPair& pair = kTexts[static_cast<size_t>(text)];
  return CLI_InLanguage(terminal, pair.english, pair.chinese);
}

}  // namespace yrn
