/*
 * Holds the terminal's fixed messages in English and Chinese and picks the set or row that a
 * line's language calls for. The English tables are handed out as they are. The Chinese ones are
 * UTF-8 literals, converted when the Chinese set is first asked for and then shared by every
 * caller. All conversions go through one cache under a mutex, and its entries are never removed,
 * so a pointer once given stays valid. Callers reach the texts by table and row number, which
 * makes the order of the entries part of the interface.
 */
#include "console/terminal/text_tables.h"

#include <string>
#include <unordered_map>

#include "base/gbk.h"
#include "console/info_center/texts.h"
#include "console/terminal/session.h"
#include "console/terminal/session_access.h"
#include "host/immortal.h"
#include "os/kernel/assert.h"
#include "os/mutex.h"

namespace yrn {
namespace {

// Callers use the position as the row number, so entry 5 must stay the password length text and
// entry 15 the VTY one. The array has 20 entries, but its span covers 19: the closing null is
// outside it.
constexpr std::array<const char*, kExecLineTextCount + 1> kLineEnglish = {
    "\r\n Service modem-callback is disable\r\n ",
    "\r\n\r\n Input dial-string:\r\n",
    "\r\n\r\n disconnect.....\r\n",
    "\r\n It's processing the last command, wait for a minute",
    "\r\n% Set user interface modem control failed",
    "\r\n% Password length should be less than 17 bytes\r\n",
    "\r\n% Encrypted password length should be less than 25 bytes\r\n",
    "\r\n% Wrong encrypted password\r\n",
    "\r\n% Current configure user interface is not async-interactive\r\n",
    "\r\n% Current user interface does not support modem control\r\n ",
    "\r\n% Current user interface does not support speed control\r\n ",
    "\r\n% Current user interface does not support flowcontrol\r\n ",
    "\r\n% Current user interface does not support parity control\r\n ",
    "\r\n% Current user interface does not support databits\r\n ",
    "\r\n% Current user interface does not support stopbits\r\n ",
    "\r\n% Only VTY can support protocol setting\r\n ",
    "\r\n% Set user interface protocol failed, please modify the authentication mode\r\n",
    "\r\n% Set user interface authentication mode failed, please modify the protocol\r\n",
    "\r\n% Only TTY and AUX can support redirect \r\n",
    nullptr,
};

// Must keep the row order of kLineEnglish, as the same row number is used for either language.
constexpr std::array<const char*, kExecLineTextCount + 1> kLineChinese = {
    "\r\n modem-callback 功能被禁止\r\n ",
    "\r\n\r\n 请输入回呼号码:\r\n",
    "\r\n\r\n 正在断开.....\r\n",
    "\r\n 正在处理上个设置命令，请稍后再试",
    "\r\n% 设置失败",
    "\r\n% 明文密码长度应小于17字节\r\n",
    "\r\n% 密文密码长度应小于25字节\r\n",
    "\r\n% 无效密文密码\r\n",
    "\r\n% 当前用户终端处于非异步交互状态\r\n",
    "\r\n% 当前用户终端不支持Modem控制",
    "\r\n% 当前用户终端不支持速率控制",
    "\r\n% 当前用户终端不支持流控",
    "\r\n% 当前用户终端不支持校验",
    "\r\n% 当前用户终端不支持数据位",
    "\r\n% 当前用户终端不支持停止位",
    "\r\n% 只有VTY类型的UI支持协议设置\r\n",
    "\r\n% 配置UI协议失败,请更改验证方式\r\n",
    "\r\n% 配置验证方式失败,请更改UI协议\r\n",
    "\r\n% 只有TTY和AUX类型的UI支持重定向",
    nullptr,
};

// Row 12 is a printf format that takes a string and then an unsigned number. The Chinese row has
// the same conversions in the same order, so one argument list serves both. Rows 5 and 6 hold the
// same words but are separate numbers; merging them would shift the rows behind.
constexpr std::array<const char*, kExecCfgFileTextCount> kCfgFileEnglish = {
    "\r\nBuilding current configuration...",
    "\r\nCurrent configuration is :",
    "\r\nNow saving the current configuration to the device.",
    "\r\nSave the current configuration to the device unsuccessfully.",
    "\r\nThe current configuration is too large to write to the device.",
    "\r\nThe device is not enough, cannot save current configuration to the device.",
    "\r\nThe device is not enough, cannot save current configuration to the device.",
    "\r\nSave the current configuration to the device successfully.",
    "\r\nThis will clear configuration in the device.    \r\nThe configuration in the device will "
    "be cleared to reconfigure.    \r\nAre you sure?[Y/N]",
    "\r\nNow clearing the configuration in the device.",
    "\r\nClear the configuration in the device unsuccessfully.",
    "\r\nClear the configuration in the device successfully",
    "\r\nBuild current configuration of section %s function 0x%.8x unsuccessfully.",
    "\r\nFlash memory is not enough to complete configfile protection, \r\nare you sure?[Y/N]",
};

constexpr std::array<const char*, kExecCfgFileTextCount> kCfgFileChinese = {
    "\r\n正在收集当前配置...",
    "\r\n当前配置为 :",
    "\r\n正在将当前配置保存到设备中。",
    "\r\n将当前配置保存到设备失败。",
    "\r\n当前配置太大，无法写入设备。",
    "\r\n设备空间不足，无法将当前配置保存到设备中。",
    "\r\n设备空间不足，无法将当前配置保存到设备中。",
    "\r\n已成功将当前配置保存到设备中。",
    "\r\n此操作将清除设备中的配置。    \r\n设备中的配置将被清除，以便重新配置。    "
    "\r\n您确定吗?[Y/N]",
    "\r\n正在清除设备中的配置。",
    "\r\n清除设备中的配置失败。",
    "\r\n已成功清除设备中的配置",
    "\r\n收集段 %s 的函数 0x%.8x 的当前配置失败。",
    "\r\nFlash空间不足，无法完成配置文件保护，\r\n您确定吗?[Y/N]",
};

// Rows 3 and 9 are printf formats with eight int arguments: six padded to two digits, then hours
// and minutes. The other rows contain a bare percent sign and must be written as plain text, not
// used as formats.
constexpr std::array<const char*, kExecRebootTextCount> kRebootEnglish = {
    "\r\n% Wrong date parameter",
    "\r\n% Wrong time parameter",
    "\r\n% System error! Please try again.",
    "\r\nReboot system at %.2d:%.2d:%.2d %.2d/%.2d/%.2d(in %d hours and %d "
    "minutes)\r\nconfirm?[Y/N]:",
    "\r\n% Invalid command!System clock was changed while waiting for confirmation.",
    "\r\n% Bad command! Specified time is in the past.",
    "\r\n% Bad command! Specified time is out of range.",
    "\r\n% Reboot delay cannot exceed 720 hours",
    "\r\n% No reboot is scheduled. ",
    "\r\nSystem will reboot at %.2d:%.2d:%.2d %.2d/%.2d/%.2d (in %d hours and %d minutes).",
};

// The two formats take the same eight arguments in the same order as the English ones; a
// translation that reorders them would print wrong numbers.
constexpr std::array<const char*, kExecRebootTextCount> kRebootChinese = {
    "\r\n% 错误的日期参数",
    "\r\n% 错误的时间参数",
    "\r\n% 系统错误！请重试。",
    "\r\n系统将在 %.2d:%.2d:%.2d %.2d/%.2d/%.2d 重启(%d 小时 %d 分钟后)\r\n确认吗?[Y/N]:",
    "\r\n% 无效命令！等待确认期间系统时钟被修改。",
    "\r\n% 错误命令！指定的时间已经过去。",
    "\r\n% 错误命令！指定的时间超出范围。",
    "\r\n% 重启延迟不能超过720小时",
    "\r\n% 没有设定定时重启。 ",
    "\r\n系统将在 %.2d:%.2d:%.2d %.2d/%.2d/%.2d 重启(%d 小时 %d 分钟后)。",
};

// Their owner reads none of them, and no text is given but their number.
constexpr auto kIfAddrTexts = [] {
  std::array<const char*, kExecIfAddrTextCount> texts{};
  // Without this the entries would be null pointers; a reader gets an empty string instead.
  texts.fill("");
  return texts;
}();

// The span only points at the table, so the table must have static storage. A count below N leaves
// off trailing entries, as for the closing null of the line tables.
template <size_t N>
constexpr std::span<const char* const> texts_of(const std::array<const char*, N>& table,
                                                size_t count = N) {
  return {table.data(), count};
}

// The spans must stand in the order of ExecTextTable, because operator[] uses that enum as the
// index.
constexpr ExecLangTexts kEnglish = {
    {texts_of(kLineEnglish, kExecLineTextCount), texts_of(kIcEnglishTexts, kIcTextCount),
     texts_of(kCfgFileEnglish), texts_of(kIfAddrTexts), texts_of(kRebootEnglish)}};
constexpr ExecLangTexts kChineseSources = {
    {texts_of(kLineChinese, kExecLineTextCount), texts_of(kIcChineseTexts, kIcTextCount),
     texts_of(kCfgFileChinese), texts_of(kIfAddrTexts), texts_of(kRebootChinese)}};

// The key is the address of the source text, not its characters: equal texts at two addresses get
// an entry each, and a source must neither change nor be freed.
struct GbkTexts {
  OsalMutex mutex;
  std::unordered_map<const char*, std::string> by_source;  // nodes, and so texts, never move
};

// Callers hold pointers into these strings, so no entry may be erased or assigned again.
Immortal<GbkTexts> g_gbk_texts;

template <size_t N>
std::array<const char*, N> in_gbk(const std::array<const char*, N>& utf8) {
  std::array<const char*, N> gbk{};
  // A null is passed through unconverted, which keeps the end mark of the line table.
  for (size_t i = 0; i < N; ++i) gbk[i] = utf8[i] ? exec_gbk_text(utf8[i]) : nullptr;
  return gbk;
}

const ExecLangTexts& chinese_set() {
  // These arrays are static because the set's spans point into them. The language guarantees that
  // concurrent first calls build them once, and later calls just return the set. The interface
  // address texts are empty, so they are used without conversion.
  static const auto line = in_gbk(kLineChinese);
  static const auto config_file = in_gbk(kCfgFileChinese);
  static const auto info_center = in_gbk(kIcChineseTexts);
  static const auto reboot = in_gbk(kRebootChinese);
  static const ExecLangTexts set = {{texts_of(line, kExecLineTextCount),
                                     texts_of(info_center, kIcTextCount), texts_of(config_file),
                                     texts_of(kIfAddrTexts), texts_of(reboot)}};
  return set;
}

}  // namespace

const char* exec_gbk_text(const char* utf8) {
  const MutexLock lock(g_gbk_texts->mutex);
  // Inserts an empty string for a new address, or finds the earlier entry. The lock is held until
  // the conversion is stored, so no other task can pick up the string while it is still empty.
  auto [text, made] = g_gbk_texts->by_source.try_emplace(utf8);
  if (made) text->second = to_gbk(utf8);
  return text->second.c_str();
}

// Rows are found by ExecSessionRow, not by id: the last two both have id 0. The constinit makes
// the table ready before any constructor runs.
constinit const std::array<ExecMsgRow, kExecSessionRows> g_astExecSessionMsg = {{
    {108, "\r\n System is in slave status, there will be no response to your command.",
     "\r\n 系统处在备用状态，不能响应您的命令。", " "},
    {109, "\r\n System is busy with warm backup, please wait for a moment...",
     "\r\n 系统正忙于热备份，请稍候...", " "},
    {110,
     "\r\n System is busy with recovering the configuration of interface boards, please wait "
     "for a moment...",
     "\r\n 系统正忙于恢复接口板配置，请稍候...", " "},
    {111, "\r\n System is busy with configuration building up, please wait for a moment...",
     "\r\n 系统正在进行当前配置收集，请稍候...", " "},
    {0, "\r\n% Connection refused by remote host!\r\n", "\r\n% 连接被对端主机拒绝!\r\n", " "},
    {0, "\r\nBefore press ENTER you must choose 'YES' or 'NO'[Y/N]:",
     "\r\n在输入回车之前请务必选择'是'还是'否'[Y/N]:", " "},
}};

const ExecLangTexts& EXEC_GetTextTables(uint32_t line) {
  // The shared pointer keeps the session alive while its text pointer is read. A session whose
  // pointer is still null is answered with English, like a line without session.
  const std::shared_ptr<ExecSession> session = line_session(line);
  const ExecLangTexts* texts = session ? session->pstTexts.load() : nullptr;
  return texts != nullptr ? *texts : kEnglish;
}

const ExecLangTexts& EXEC_GetTextTablesByLang(uint32_t language) {
  return language == kExecChinese ? chinese_set() : kEnglish;
}

const ExecLangTexts& exec_chinese_sources() { return kChineseSources; }

const char* EXEC_GetText(uint32_t line, const ExecMsgRow* row) {
  if (row == nullptr) return nullptr;
  switch (EXEC_GetLanguage(line)) {
    case kExecEnglish:
      return row->english;
    case kExecChinese:
      // A row without Chinese text gives null, not its English text, so the caller must be ready
      // for null even with a valid row.
      return row->chinese ? exec_gbk_text(row->chinese) : nullptr;
    case kExecThirdLanguage:
      return row->third;
    default:
      return row->english;
  }
}

}  // namespace yrn
