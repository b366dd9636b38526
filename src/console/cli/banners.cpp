// The banners, kept in the command line's device settings.

#include "console/cli/banners.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/cli/command_handler.h"
#include "console/cli/command_message.h"
#include "console/cli/device_settings.h"
#include "console/cli/device_texts.h"
#include "console/cli/system_settings.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/terminal/prompts.h"

namespace yrn {
namespace {

constexpr uint32_t kDefaultKind = kHeaderLogin;
constexpr uint32_t kBannerTimeoutSeconds = 30;
// Stored lines keep a banner on one line: CR and LF travel as these two bytes.
constexpr char kStoredCr = 27;
constexpr char kStoredLf = 25;

constexpr std::string_view kKindWords[kHeaderKinds] = {"shell ", "incoming ", "login "};

// Asks for the rest of a banner, which ends with the quit character.
std::optional<std::string> read_banner(uint32_t terminal, char quit) {
  const std::string prompt = CLI_DeviceText(terminal, DeviceText::kBannerPromptStart) + quit +
                             CLI_DeviceText(terminal, DeviceText::kBannerPromptEnd);
  if (EXEC_OutString(terminal, prompt) != 0) return std::nullopt;
  std::array<char, kBannerMax + 1> answer{};
  std::array<char, kExecQuitCharacters> quits{};
  quits.fill(quit);
  const uint32_t read = EXEC_GetInputUntil(terminal, answer, kBannerMax, kExecPromptFixedLength,
                                           kBannerTimeoutSeconds, quits);
  if (read != kExecAnswered) return std::nullopt;
  return std::string(answer.data());
}

// What the terminal's user means by the typed text, before the stored bytes are turned back.
std::optional<std::string> enter_banner(uint32_t terminal, std::string_view typed) {
  if (typed.size() >= 2 && typed.back() == typed.front()) {
    return std::string(typed.substr(1, typed.size() - 2));
  }
  if (typed.empty()) return std::string();
  const std::optional<std::string> rest = read_banner(terminal, typed.front());
  if (!rest) return std::nullopt;
  return (typed.size() == 1 ? std::string() : std::string(typed)) + "\r\n" + *rest;
}

std::string finish_banner(std::string banner) {
  if (banner.size() > kBannerMax) banner.resize(kBannerMax);
  std::ranges::replace(banner, kStoredCr, '\r');
  std::ranges::replace(banner, kStoredLf, '\n');
  return banner;
}

uint32_t set_header(const CommandRecords& records, CfgMsg* reply) {
  records.report_strays({kOidHeaderKind, kOidHeaderText, kOidHeaderUndo});
  const std::optional<uint32_t> kind_index = records.find(kOidHeaderKind);
  const uint32_t kind = kind_index ? records.value_at(*kind_index) : kDefaultKind;
  if (kind >= kHeaderKinds) {
    CLI_RefuseRecord(reply, kind_index.value_or(kCfgWholeRequest));
    return kCliCommandFailed;
  }
  CliDeviceSettings& settings = cli_device_settings();
  if (records.value(kOidHeaderUndo, 0) == 1) {
    const std::lock_guard lock(cli_device_settings_mutex());
    settings.headers[kind].clear();
    settings.header_files[kind].fill('\0');
    return 0;
  }
  const std::string typed = records.text(kOidHeaderText).value_or(std::string());
  std::optional<std::string> banner;
  if (records.terminal() == kCfgFileTerminal) {
    banner = typed.size() < 2 ? std::string() : typed.substr(1, typed.size() - 2);
  } else {
    banner = enter_banner(records.terminal(), typed);
  }
  if (!banner) return 0;
  std::string finished = finish_banner(std::move(*banner));
  const std::lock_guard lock(cli_device_settings_mutex());
  settings.headers[kind] = std::move(finished);
  settings.header_files[kind].fill('\0');
  return 0;
}

std::string stored_form(std::string text) {
  std::ranges::replace(text, '\r', kStoredCr);
  std::ranges::replace(text, '\n', kStoredLf);
  return text;
}

}  // namespace

uint32_t CLI_HeaderProc(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, set_header);
}

std::optional<std::string> CLI_HeaderInputText(uint32_t terminal, std::string_view typed) {
  std::optional<std::string> banner = enter_banner(terminal, typed);
  if (!banner) return std::nullopt;
  std::string text(1, '%');
  text += finish_banner(std::move(*banner));
  text += '%';
  return text;
}

uint32_t CLI_HeaderInput(CliVector** words, uint32_t terminal) {
  if (words == nullptr || *words == nullptr) return 1;
  CmdParaWord* banner_word = nullptr;
  CLI_VectorForEach<CmdParaWord>(**words, [&](CmdParaWord* word) {
    if (word->element != nullptr && word->element->oid == kOidHeaderText) banner_word = word;
  });
  if (banner_word == nullptr) return 1;
  const std::optional<std::string> entered = CLI_HeaderInputText(terminal, banner_word->text);
  if (!entered) return 1;
  std::string text = *entered;
  // The word carries at most 259 characters: the banner is cut and closed again.
  if (text.size() >= kParaWordTextSize) {
    text.resize(kParaWordTextSize - 2);
    text.push_back('%');
  }
  const size_t size = text.size();
  std::memcpy(banner_word->text, text.data(), size);
  banner_word->text[size] = '\0';
  return 0;
}

uint32_t CLI_BdnHeader(std::string_view /*section*/, char*& text) {
  std::string lines;
  std::unique_lock lock(cli_device_settings_mutex());
  const CliDeviceSettings& settings = cli_device_settings();
  for (uint32_t kind = 0; kind < kHeaderKinds; ++kind) {
    const char* file = settings.header_files[kind].data();
    if (!settings.headers[kind].empty()) {
      lines += "\r\n header ";
      lines += kKindWords[kind];
      lines += "information %";
      lines += stored_form(settings.headers[kind]);
      lines += "%";
    } else if (file[0] != '\0') {
      lines += "\r\n header ";
      lines += kKindWords[kind];
      lines += "file ";
      lines += file;
    }
  }
  lock.unlock();
  return CLI_MakeConfigLines(lines, text);
}

}  // namespace yrn
