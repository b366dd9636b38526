// A session at a real telnet client that types passwords at every prompt and on command lines,
// accepted and refused, after which no byte of the process's memory holds one of them, or its
// lower-cased form, outside the places where the line and the super password are kept.

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "console/cli/device_settings.h"
#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "console/terminal/session.h"
#include "console_on_stack.h"
#include "log/info_item.h"
#include "log/info_queues.h"
#include "support/library/os_fixture.h"
#include "support/process_memory.h"
#include "support/terminal.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr size_t kOwnPagesSize = size_t{4} << 20;
constexpr size_t kScreenSize = size_t{1} << 20;
constexpr size_t kCheckStack = size_t{2} << 20;
constexpr size_t kTailShown = 400;
constexpr auto kFailurePause = std::chrono::milliseconds(2000);

// The passwords of the session, drawn when the process starts to use them: no image of a
// program holds them, and a random run of twelve letters and digits occurs nowhere by chance.
// They, and whatever holds them in this test, live in the search's own pages.
struct Passwords {
  OwnPages pages{kOwnPagesSize};
  std::string_view login;
  std::string_view login_wrong;
  std::string_view super;
  std::string_view super_wrong;
  std::string_view lock;
  std::string_view lock_wrong;
  std::string_view super_set;      // "super password level 3 simple ..."
  std::string_view super_refused;  // the same with one word too many
  std::string_view line_too_long;  // refused by its length
  std::string_view line_set;       // "set authentication password simple ..."
  std::string_view line_refused;   // the same with one word too many
  std::string_view clipped;        // cut to the clipboard from a command line that is erased

  std::string_view draw(size_t length) {
    static constexpr std::string_view kUpper = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    static constexpr std::string_view kLower = "abcdefghijkmnopqrstuvwxyz";
    static constexpr std::string_view kDigits = "23456789";
    std::random_device device;
    const std::span<char> text = pages.take(length);
    const auto pick = [&](std::string_view from) {
      return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(device)];
    };
    // Both cases, so that a lower-cased copy is a secret of its own.
    for (size_t i = 0; i < length; ++i) {
      text[i] = pick(i % 3 == 0 ? kUpper : i % 3 == 1 ? kLower : kDigits);
    }
    return {text.data(), text.size()};
  }

  // Each as typed, then each lower-cased: what the search looks for.
  std::vector<std::string_view> searched;

  Passwords()
      : login(draw(12)),
        login_wrong(draw(12)),
        super(draw(12)),
        super_wrong(draw(12)),
        lock(draw(12)),
        lock_wrong(draw(12)),
        super_set(draw(12)),
        super_refused(draw(12)),
        line_too_long(draw(17)),
        line_set(draw(16)),
        line_refused(draw(12)),
        clipped(draw(12)),
        searched{login,     login_wrong,   super,         super_wrong, lock,         lock_wrong,
                 super_set, super_refused, line_too_long, line_set,    line_refused, clipped} {
    for (size_t i = 0, count = searched.size(); i < count; ++i) {
      const std::span<char> lowered = pages.take(searched[i].size());
      std::ranges::transform(searched[i], lowered.begin(),
                             [](char c) { return static_cast<char>(std::tolower(c)); });
      searched.emplace_back(lowered.data(), lowered.size());
    }
  }
};

Passwords& passwords() {
  static Passwords drawn;
  return drawn;
}

// What the client shows, read into the search's own pages: a command line's password is echoed.
class Screen {
 public:
  explicit Screen(int descriptor)
      : descriptor_(descriptor), text_(passwords().pages.take(kScreenSize)) {}

  size_t size() const { return used_; }
  // For a failure's message.
  std::string_view tail() const {
    const size_t from = used_ > kTailShown ? used_ - kTailShown : 0;
    return {text_.data() + from, used_ - from};
  }

  bool await(std::string_view text, size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::string_view(text_.data(), used_).find(text, from) == std::string_view::npos) {
      if (std::chrono::steady_clock::now() > deadline || !read_once()) return false;
    }
    return true;
  }

  // Until the client has gone.
  bool await_exit() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (read_once()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
  }

 private:
  bool read_once() {
    pollfd wait{descriptor_, POLLIN, 0};
    if (poll(&wait, 1, 50) <= 0) return true;
    if (used_ == text_.size()) return false;
    const ssize_t count = read(descriptor_, text_.data() + used_, text_.size() - used_);
    if (count <= 0) return false;  // the pseudo-terminal answers EIO once the client is gone
    used_ += static_cast<size_t>(count);
    return true;
  }

  int descriptor_;
  std::span<char> text_;
  size_t used_ = 0;
};

class PasswordMemory : public ConsoleOnStack {
 protected:
  PasswordMemory()
      : ConsoleOnStack([](Line& line) {
          line.ulLoginMode = kLoginPassword;
          passwords().login.copy(line.szPassword, sizeof line.szPassword - 1);
          line.ulPasswordEncrypt = 0;
        }) {
    EXPECT_TRUE(open_info_queues());
  }
};

// Types the keys and returns once the session has taken the first of them; the client then sent
// them in a packet of their own.
void type_apart(const Terminal& client, const ExecSession& session, std::string_view keys) {
  if (keys.empty()) return;
  const uint32_t written = session.ulInWrite.load();
  client.type(keys);
  ASSERT_TRUE(eventually(
      [&] { return session.ulInWrite.load() != written && exec_ring_waiting(session) == 0; }));
}

MemoryRange text_range(const char* text) {
  const auto start = reinterpret_cast<uintptr_t>(text);
  return {start, start + std::strlen(text)};
}

bool login_refusal_reported() {
  bool reported = false;
  for (const InfoKind kind : {InfoKind::kLog, InfoKind::kTrap, InfoKind::kDebug}) {
    while (InfoItem item = take_info_item(kind)) {
      reported = reported || IC_GetInfoId(item) == kInfoShellLoginFailed;
      IC_FreeInfo(item);
    }
  }
  return reported;
}

TEST_F(PasswordMemory, NoTypedPasswordStaysAnywhereButWhereItIsKept) {
  Passwords& typed = passwords();
  OwnPages& own = typed.pages;
  {
    const std::lock_guard lock(console_mutex());
    LINE_GetLine(kLineFirstVty)->ulLockable = 1;
  }
  {
    const std::lock_guard lock(cli_device_settings_mutex());
    typed.super.copy(cli_device_settings().clear_passwords[3].data(), kSuperPasswordSize - 1);
    cli_device_settings().password_forms[3] = kPasswordSimple;
  }
  // A password goes in two halves, each in a packet of its own, as a person's keys go: no packet
  // holds one whole, which leaves the copies of the library to be found.
  struct Row {
    std::string_view before;
    std::string_view password;
    std::string_view after;
    std::string_view awaited;
  };
  // A refused line comes before a shorter one, which is then loaded over it.
  const Row rows[] = {
      {"", typed.login_wrong, "\r", "Password:"},
      {"", typed.login, "\r", "<Brennix>"},
      {"super 3\r", "", "", "Password:"},
      {"", typed.super_wrong, "\r", "Password:"},
      {"", typed.super, "\r", "<Brennix>"},
      {"lock\r", "", "", "Password:"},
      {"", typed.lock, "\r", "Again:"},
      {"", typed.lock, "\r", "locked !"},
      {"\r", "", "", "Password:"},
      {"", typed.lock_wrong, "\r", "Password:"},
      {"", typed.lock, "\r", "<Brennix>"},
      {"system-view\r", "", "", "[Brennix]"},
      {"super password level 3 simple ", typed.super_set, "\r", "[Brennix]"},
      {"super password level 1 simple ", typed.super_refused, " extra\r", "[Brennix]"},
      // The password's word is cut (Esc b, Esc <, Ctrl-E, Esc >), the line erased (Ctrl-X) and
      // an empty one entered: the clipboard keeps the password until the session goes.
      {"super password level 1 simple ", typed.clipped, "\033b\033<\005\033>\030\r", "[Brennix]"},
      {"user-interface vty 1\r", "", "", "[Brennix-ui-vty1]"},
      {"set authentication password simple ", typed.line_too_long, "\r", "[Brennix-ui-vty1]"},
      {"set authentication password simple ", typed.line_set, "\r", "[Brennix-ui-vty1]"},
      {"set authentication password simple ", typed.line_refused, " extra\r", "[Brennix-ui-vty1]"},
      {"\x1a", "", "", "<Brennix>"},
  };
  {
    Terminal client({"telnet", "10.9.0.2", "23"});
    Screen screen(client.descriptor());
    ASSERT_TRUE(screen.await("Password:")) << screen.tail();
    const std::shared_ptr<ExecSession> session = line_session(kLineFirstVty);
    ASSERT_TRUE(session);
    for (size_t row = 0; row < std::size(rows); ++row) {
      SCOPED_TRACE(row);
      const Row& typing = rows[row];
      const size_t before = screen.size();
      const size_t half = typing.password.size() / 2;
      for (const std::string_view keys : {typing.before, typing.password.substr(0, half),
                                          typing.password.substr(half), typing.after}) {
        type_apart(client, *session, keys);
      }
      if (row == 0) {  // the refused login waits out its pause on the library's clock
        ASSERT_TRUE(eventually(login_refusal_reported));
        advance_clock(kFailurePause);
      }
      ASSERT_TRUE(screen.await(typing.awaited, before)) << screen.tail();
    }
    client.type("quit\r");
    ASSERT_TRUE(screen.await_exit()) << screen.tail();
  }
  ASSERT_TRUE(eventually([] { return line_session(kLineFirstVty) == nullptr; }));
  ASSERT_TRUE(eventually([] { return g_ulTelnetUserNum.load() == 0; }));

  // The kept places are read and compared, and the memory searched, on a stack in the search's
  // own pages: the registers that held a password there may be saved below the frames.
  own.run_on_stack(kCheckStack, [&] {
    // The line's password and the super password are kept in clear, in the field of each VTY line
    // and of level 3. The search sees each there, and none of them anywhere else.
    std::vector<MemoryRange> kept;
    {
      const std::lock_guard lock(console_mutex());
      EXPECT_TRUE(LINE_GetLine(kLineFirstVty + 1)->szPassword == typed.line_set);
      for (uint32_t line = kLineFirstVty; line < kLineCount; ++line) {
        kept.push_back(text_range(LINE_GetLine(line)->szPassword));
      }
    }
    {
      const std::lock_guard lock(cli_device_settings_mutex());
      const char* super = cli_device_settings().clear_passwords[3].data();
      EXPECT_TRUE(super == typed.super_set);
      kept.push_back(text_range(super));
    }
    size_t seen_kept = 0;
    for (const MemoryFinding& finding : find_in_process_memory(typed.searched, own)) {
      const size_t size = typed.searched[finding.secret].size();
      if (std::ranges::any_of(
              kept, [&](const MemoryRange& place) { return place.holds(finding.address, size); })) {
        ++seen_kept;
        continue;
      }
      ADD_FAILURE() << "password <" << finding.secret << "> at 0x" << std::hex << finding.address
                    << std::dec << " in " << finding.mapping << ": " << finding.around;
    }
    EXPECT_EQ(seen_kept, kept.size()) << "the search saw each kept password";
  });
}

}  // namespace
}  // namespace yrn::test
