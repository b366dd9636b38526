// The information center's messages to terminals, in both languages: the second member of each
// language set of the terminal texts. Chinese texts are written in UTF-8 and leave in GBK.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace yrn {

// Keeps the messages in two parallel tables, English and Chinese, that share one index, and offers
// a small pair type for texts that stand outside the tables. An IcText value picks the same
// message in either table, so the enumeration and both tables have to change together. Chinese
// strings are stored in UTF-8 and have to pass through exec_gbk_text before a terminal gets them;
// Twin does that itself, while the tables hold the unconverted text.
const char* exec_gbk_text(const char* utf8);

// A text of the information center's own and its Chinese twin, in UTF-8.
struct Twin {
  const char* english;
  const char* chinese;

  // kIcChinese gives the twin in GBK.
  const char* in(uint8_t language) const {
    // The language number 1 selects Chinese; any other value, an unknown one included, gets the
    // English text.
    constexpr uint8_t kChinese = 1;
    return language == kChinese ? exec_gbk_text(chinese) : english;
  }
};

// Counts the messages without the closing null, so the tables have 30 elements and the null stands
// at index 29. A new message needs this number raised along with an enumerator and a row in each
// table.
inline constexpr size_t kIcTextCount = 29;  // followed by a null

// The values are positions in both tables: 12 is "Invalid Ip address" in one and its translation
// in the other. An insertion in the middle shifts what follows it.
enum IcText : size_t {
  kIcTextDebuggingOn = 0,
  kIcTextDebuggingOff = 1,
  kIcTextTrappingOn = 2,
  kIcTextTrappingOff = 3,
  kIcTextLoggingOn = 4,
  kIcTextLoggingOff = 5,
  kIcTextHiddenOn = 6,
  kIcTextHiddenOff = 7,
  kIcTextMonitorOn = 8,
  kIcTextMonitorOff = 9,
  kIcTextEnabled = 10,
  kIcTextDisabled = 11,
  kIcTextInvalidAddress = 12,
  kIcTextNameExists = 13,
  kIcTextNameBadCharacter = 14,
  kIcTextNameBeginsWithDigit = 15,
  kIcTextHostOpenFailed = 16,
  kIcTextHostCloseFailed = 17,
  kIcTextLogBufHeader = 18,
  kIcTextBufDisabled = 19,
  kIcTextBufEnabled = 20,
  kIcTextMaxSize = 21,
  kIcTextActualSize = 22,
  kIcTextChannel = 23,
  kIcTextDropped = 24,
  kIcTextOverwritten = 25,
  kIcTextCurrent = 26,
  kIcTextNoAddressYet = 27,
  kIcTextUnavailableInterface = 28,
};

// Rows 21 to 26 are format strings, so their callers depend on the number and order of the
// conversions. A row too many does not compile, but a missing one leaves a further null at the end
// without a message.
inline constexpr std::array<const char*, kIcTextCount + 1> kIcEnglishTexts = {
    "\r\n% Current terminal debugging is on\r\n",
    "\r\n% Current terminal debugging is off\r\n",
    "\r\n% Current terminal trapping is on\r\n",
    "\r\n% Current terminal trapping is off\r\n",
    "\r\n% Current terminal logging is on\r\n",
    "\r\n% Current terminal logging is off\r\n",
    "\r\n% Current terminal HiddenInfo is on\r\n",
    "\r\n% Current terminal HiddenInfo is off\r\n",
    "\r\n% Current terminal monitor is on\r\n",
    "\r\n% Current terminal monitor is off\r\n",
    "\r\n% information center is enabled\r\n",
    "\r\n% information center is disabled\r\n",
    "\r\n% Invalid Ip address\r\n",
    "\r\n% The channel name exists\r\n",
    "\r\n% The channel name has bad character\r\n",
    "\r\n% The first letter of the channel name cannot be a digit\r\n",
    "\r\n% Failed to open Logging Host\r\n",
    "\r\n% Failed to close Logging Host\r\n",
    "\r\nLogging buffer configuration and contents:",
    "disabled\r\n",
    "enabled\r\n",
    "Allowed max buffer size : %u\r\n",
    "Actual buffer size : %u\r\n",
    "Channel number : %u , Channel name : %s\r\n",
    "Dropped messages : %u\r\n",
    "Overwritten messages : %u\r\n",
    "Current messages : %u\r\n",
    "\r\n   Note: the interface has no IP address now. Please give an IP address later. ",
    "\r\n   Error: unavailable interface",
    nullptr,
};

// Each row keeps the conversions of its English twin in the same order, as in row 23 with %u for
// the number and then %s for the name; the same arguments serve both languages.
inline constexpr std::array<const char*, kIcTextCount + 1> kIcChineseTexts = {
    "\r\n% 当前终端的调试信息显示功能已打开\r\n",
    "\r\n% 当前终端的调试信息显示功能已关闭\r\n",
    "\r\n% 当前终端的告警信息显示功能已打开\r\n",
    "\r\n% 当前终端的告警信息显示功能已关闭\r\n",
    "\r\n% 当前终端的日志信息显示功能已打开\r\n",
    "\r\n% 当前终端的日志信息显示功能已关闭\r\n",
    "\r\n% 当前终端的隐藏信息显示功能已打开\r\n",
    "\r\n% 当前终端的隐藏信息显示功能已关闭\r\n",
    "\r\n% 当前终端的信息显示功能已打开\r\n",
    "\r\n% 当前终端的信息显示功能已关闭\r\n",
    "\r\n% 信息中心已使能\r\n",
    "\r\n% 信息中心已禁止\r\n",
    "\r\n% 无效的IP地址\r\n",
    "\r\n% 通道名已存在\r\n",
    "\r\n% 通道名含有非法字符\r\n",
    "\r\n% 通道名的第一个字符不能是数字\r\n",
    "\r\n% 打开日志主机失败\r\n",
    "\r\n% 关闭日志主机失败\r\n",
    "\r\n日志缓冲区的配置和内容:",
    "禁止\r\n",
    "使能\r\n",
    "允许的最大缓冲区大小 : %u\r\n",
    "实际缓冲区大小 : %u\r\n",
    "通道号 : %u , 通道名 : %s\r\n",
    "丢弃的信息数 : %u\r\n",
    "覆盖的信息数 : %u\r\n",
    "当前的信息数 : %u\r\n",
    "\r\n   注意: 该接口目前没有IP地址，请稍后配置IP地址。 ",
    "\r\n   错误: 接口不可用",
    nullptr,
};

}  // namespace yrn
