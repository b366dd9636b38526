// A display of the current configuration that its reader pauses at the More prompt while another
// terminal changes the configuration: paged on, it shows the configuration of the moment it began,
// whole, and the other terminal's lines are served meanwhile. Many such readers at once hold in
// the pool each its own copy of the text and nothing more. The display of the saved configuration
// shows one save whole while another terminal saves.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "console/config_file/current_config.h"
#include "console/config_file/storage.h"
#include "console/session/session_fixture.h"
#include "os/memory/pool_ptr.h"
#include "os/memory/statistics.h"
#include "packet/low_memory.h"

namespace yrn::test {
namespace {

constexpr std::string_view kMore = "---- More ----";
constexpr std::string_view kBusy = "System is busy";
constexpr uint32_t kConfigFileModule = 0x171;
constexpr uint32_t kPagingModule = 0x141;
// The interfaces whose descriptions another terminal changes while a display is paused.
constexpr uint32_t kChangedInterfaces = 30;

class PausedDisplay : public SessionTest {
 protected:
  // A session at level 3 on the line, at its user prompt.
  std::unique_ptr<RecordingLine> session_on(uint32_t index) {
    LINE_GetLine(index)->ulPrivilege = 3;
    auto line = std::make_unique<RecordingLine>(index);
    open(*line);
    return line;
  }

  // Types each line and waits for the prompt that ends its answer; fails on a refusal.
  static void type_lines(RecordingLine& line, const std::vector<std::string>& typed,
                         std::string_view prompt = "]") {
    for (const std::string& text : typed) {
      line.type(text + "\r");
      ASSERT_TRUE(line.wait_for(prompt)) << text << ": " << line.screen();
      const std::string answer = line.take_new();
      ASSERT_EQ(answer.find(kBusy), std::string::npos) << text << ": " << answer;
    }
  }

  static std::vector<std::string> descriptions(uint32_t count, std::string_view word) {
    std::vector<std::string> typed;
    for (uint32_t n = 1; n <= count; ++n) {
      typed.push_back("interface loopback" + std::to_string(n));
      typed.push_back("description " + std::string(word) + std::to_string(n));
      typed.emplace_back("quit");
    }
    return typed;
  }

  // Space at each More prompt until the display ends at the prompt given.
  static void page_to_end(RecordingLine& line, std::string_view prompt) {
    std::string shown;
    for (int pages = 0; pages < 1000; ++pages) {
      line.type(" ");
      std::string page;
      EXPECT_TRUE(eventually([&] {
        page += line.take_new();
        return page.find(kMore) != std::string::npos || page.ends_with(prompt);
      })) << shown + page;
      shown += page;
      if (page.ends_with(prompt) || page.empty()) break;
    }
  }

  // A reader pauses at the first More prompt of the display; another terminal then gives the
  // system a new name and new descriptions to every interface, and the reader pages on to the
  // end. What the reader was shown from the display on.
  void page_while_another_changes_it(std::string_view display, std::string& shown) {
    const std::unique_ptr<RecordingLine> reader = session_on(1);
    const std::unique_ptr<RecordingLine> typist = session_on(2);
    type_lines(*typist, {"system-view"});
    type_lines(*typist, descriptions(kChangedInterfaces, "before"));

    const size_t start = reader->screen().size();
    reader->type(std::string(display) + "\r");
    ASSERT_TRUE(reader->wait_for(kMore)) << reader->screen();

    type_lines(*typist, {"sysname After"});
    type_lines(*typist, descriptions(kChangedInterfaces, "after"));
    type_lines(*typist, {"quit"}, "<After>");

    page_to_end(*reader, "<After>");
    shown = reader->screen().substr(start);
  }

  struct Descriptions {
    uint32_t before = 0;
    uint32_t after = 0;
  };

  // How many of the interfaces were shown with their old description, and how many with the new.
  static Descriptions descriptions_in(std::string_view shown) {
    Descriptions seen;
    for (uint32_t n = 1; n <= kChangedInterfaces; ++n) {
      const std::string number = std::to_string(n) + "\r\n";
      seen.before += shown.find("description before" + number) != std::string_view::npos;
      seen.after += shown.find("description after" + number) != std::string_view::npos;
    }
    return seen;
  }

  // What the displays' copies, or the paging's, hold of the pool now, in bytes.
  static uint64_t held_bytes(uint32_t module) {
    const std::string_view copier = module == kPagingModule ? "paging.cpp" : "current_config.cpp";
    uint64_t bytes = 0;
    for (const BlockUsage& row : VOS_MemBytesByFileLine(module)) {
      if (std::string_view(row.file).ends_with(copier)) bytes += row.bytes;
    }
    return bytes;
  }
};

TEST_F(PausedDisplay, PagedOnItShowsTheConfigurationAsItWasWhenItBeganWhole) {
  std::string shown;
  page_while_another_changes_it("display current-configuration", shown);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_NE(shown.find("sysname Brennix"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("sysname After"), std::string::npos) << shown;
  const Descriptions seen = descriptions_in(shown);
  std::cout << "paged on: " << seen.before << " descriptions from before, " << seen.after
            << " from after\n";
  EXPECT_EQ(seen.before, kChangedInterfaces);
  EXPECT_EQ(seen.after, 0U);
  EXPECT_NE(shown.find("\r\n#\r\nreturn"), std::string::npos) << shown;
}

// The forms that show a part of the configuration, or filter it, page one configuration too.
class PausedDisplayForm : public PausedDisplay,
                          public testing::WithParamInterface<std::string_view> {};

TEST_P(PausedDisplayForm, PagedOnShowsThePartAsItWasWhenItBegan) {
  std::string shown;
  page_while_another_changes_it(GetParam(), shown);
  ASSERT_FALSE(HasFatalFailure());
  const Descriptions seen = descriptions_in(shown);
  EXPECT_EQ(seen.before, kChangedInterfaces) << shown;
  EXPECT_EQ(seen.after, 0U) << shown;
}

INSTANTIATE_TEST_SUITE_P(Forms, PausedDisplayForm,
                         testing::Values("display current-configuration interface",
                                         "display current-configuration interface loop",
                                         "display current-configuration | include description",
                                         "display current-configuration | begin interface"));

// The configuration's text as a save builds it, which the displays show too.
std::string built_text() {
  std::vector<char> buffer(kCfgTextLimit);
  CfmText text{buffer.data(), 0, kCfgTextLimit};
  text.data[0] = '\0';
  EXPECT_EQ(CFM_BuildCfgText(text), 0U);
  return {text.data, text.length};
}

size_t line_breaks(std::string_view text) {
  size_t count = 0;
  for (size_t at = text.find("\r\n"); at != std::string_view::npos;
       at = text.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

TEST_F(PausedDisplay, TwentyReadersAtTheirMorePromptsHoldEachOneCopyOfTheText) {
  constexpr uint32_t kInterfaces = 300;
  constexpr uint32_t kReaders = 20;
  constexpr uint32_t kTypistLine = kReaders + 1;
  // The paging copies the piece that it writes, one section's text at most here.
  constexpr uint64_t kPagingCopyBound = 1024;
  // The readers' lines are set first, so that their settings stay what the text shows.
  for (uint32_t line = 1; line <= kReaders; ++line) LINE_GetLine(line)->ulPrivilege = 3;
  const std::unique_ptr<RecordingLine> typist = session_on(kTypistLine);
  type_lines(*typist, {"system-view"});
  type_lines(*typist, descriptions(kInterfaces, "uplink"));

  std::vector<std::unique_ptr<RecordingLine>> readers;
  uint64_t held = 0;
  uint64_t bound = 0;
  for (uint32_t line = 1; line <= kReaders; ++line) {
    readers.push_back(session_on(line));
    readers.back()->type("display current-configuration\r");
    ASSERT_TRUE(readers.back()->wait_for(kMore)) << readers.back()->screen();
    // Each piece of this configuration, a separator or a module's text, begins with a line
    // break: a copy holds the text that the display walked, as a build finds it now, and a NUL
    // after each piece.
    const std::string text = built_text();
    const uint64_t copy_bound = text.size() + line_breaks(text);
    const uint64_t copy = held_bytes(kConfigFileModule) - held;
    EXPECT_LE(copy, copy_bound) << "reader " << line;
    held += copy;
    bound += copy_bound;
    if (line == kReaders) {
      std::cout << "a configuration of " << text.size() << " bytes; the last paused display holds "
                << copy << " bytes of the pool (bound " << copy_bound << ")\n";
    }
  }
  const uint64_t paging = held_bytes(kPagingModule);
  std::cout << kReaders << " paused displays hold " << held << " bytes of the pool (bound " << bound
            << "), and the paging " << paging << " more\n";
  EXPECT_LE(paging, kReaders * kPagingCopyBound);

  // Meanwhile another terminal's lines are served.
  type_lines(*typist, {"sysname Crowded", "interface loopback1", "description changed", "quit"});
  type_lines(*typist, {"quit"}, "<Crowded>");
  for (auto& reader : readers) {
    reader->type("q");
    ASSERT_TRUE(reader->wait_for("<Crowded>")) << reader->screen();
  }
  EXPECT_TRUE(eventually([] { return held_bytes(kConfigFileModule) == 0; }));
}

// While the pool is tight a display takes no copy and says so; the copies already held stay, and
// once the pool has room again the display is shown.
TEST_F(PausedDisplay, WhileThePoolIsTightANewDisplayIsRefusedAndThoseHeldStay) {
  constexpr uint32_t kFillerInfo = 0x1710FFF;
  constexpr size_t kFillerBlock = 64 * 1024;
  const std::unique_ptr<RecordingLine> paused = session_on(1);
  const std::unique_ptr<RecordingLine> refused = session_on(2);
  type_lines(*refused, {"system-view"});
  type_lines(*refused, descriptions(40, "held"));
  type_lines(*refused, {"quit"}, kUserPrompt);
  paused->type("display current-configuration\r");
  ASSERT_TRUE(paused->wait_for(kMore)) << paused->screen();
  const uint64_t held = held_bytes(kConfigFileModule);

  std::vector<PoolBlock> filler;
  while (!is_memory_tight() && filler.size() < 1000) filler.emplace_back(kFillerInfo, kFillerBlock);
  ASSERT_TRUE(is_memory_tight());
  refused->type("display current-configuration\r");
  ASSERT_TRUE(refused->wait_for(kUserPrompt)) << refused->screen();
  EXPECT_NE(refused->screen().find("No free memory to alloc."), std::string::npos)
      << refused->screen();
  EXPECT_EQ(held_bytes(kConfigFileModule), held);

  filler.clear();
  page_to_end(*paused, kUserPrompt);
  EXPECT_NE(paused->screen().find("description held40"), std::string::npos) << paused->screen();
  refused->type("display current-configuration\r");
  ASSERT_TRUE(refused->wait_for(kMore)) << refused->screen();
  refused->type("q");
  ASSERT_TRUE(refused->wait_for(kUserPrompt)) << refused->screen();
}

// A device in memory whose read of the header, while the test says so, waits until a save has
// written to it, or for a while when the save cannot.
struct GatedDevice {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<uint8_t> bytes;
  bool gated = false;
  bool header_read = false;
  bool written = false;

  static GatedDevice& get() {
    static GatedDevice device;
    return device;
  }
  static uint32_t read(uint32_t length, uint32_t offset, uint8_t* buffer) {
    GatedDevice& device = get();
    std::unique_lock lock(device.mutex);
    if (device.gated && offset == 0 && length == kSavedHeaderBytes) {
      device.gated = false;
      device.header_read = true;
      device.changed.notify_all();
      // Only turns a save that cannot come in between into the end of the wait.
      device.changed.wait_for(lock, std::chrono::seconds(2), [&] { return device.written; });
    }
    for (uint32_t at = 0; at < length && offset + at < device.bytes.size(); ++at) {
      buffer[at] = device.bytes[offset + at];
    }
    return kDeviceOk;
  }
  static uint32_t write(uint32_t length, uint32_t offset, const uint8_t* buffer) {
    GatedDevice& device = get();
    const std::lock_guard lock(device.mutex);
    if (device.bytes.size() < offset + length) device.bytes.resize(offset + length);
    std::memcpy(device.bytes.data() + offset, buffer, length);
    device.written = true;
    device.changed.notify_all();
    return kDeviceOk;
  }
};

void save_on(RecordingLine& line) {
  line.type("save\r");
  ASSERT_TRUE(line.wait_for("[Y/N]")) << line.screen();
  line.type("Y\r");
}

TEST_F(PausedDisplay, TheSavedConfigurationShowsOneSaveWholeWhileAnotherTerminalSaves) {
  cfm_device_read().set(GatedDevice::read);
  cfm_device_write().set(GatedDevice::write);
  const std::unique_ptr<RecordingLine> reader = session_on(1);
  const std::unique_ptr<RecordingLine> saver = session_on(2);
  type_lines(*saver, {"system-view", "sysname Before"});
  type_lines(*saver, descriptions(3, "first"));
  type_lines(*saver, {"quit"}, "<Before>");
  save_on(*saver);
  ASSERT_TRUE(saver->wait_for("successfully")) << saver->screen();
  type_lines(*saver, {"system-view", "sysname After"});
  type_lines(*saver, descriptions(12, "second"));
  type_lines(*saver, {"quit"}, "<After>");

  {
    const std::lock_guard lock(GatedDevice::get().mutex);
    GatedDevice::get().gated = true;
    GatedDevice::get().written = false;
  }
  const size_t start = reader->screen().size();
  reader->type("display saved-configuration\r");
  {
    std::unique_lock lock(GatedDevice::get().mutex);
    ASSERT_TRUE(GatedDevice::get().changed.wait_for(lock, std::chrono::seconds(20),
                                                    [] { return GatedDevice::get().header_read; }));
  }
  save_on(*saver);
  ASSERT_TRUE(reader->wait_for("<After>")) << reader->screen();
  ASSERT_TRUE(saver->wait_for("successfully")) << saver->screen();
  const std::string shown = reader->screen().substr(start);
  EXPECT_NE(shown.find("sysname Before"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("second"), std::string::npos) << shown;
  EXPECT_NE(shown.find("description first3\r\n#\r\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\nreturn"), std::string::npos) << shown;
  cfm_device_read().set(nullptr);
  cfm_device_write().set(nullptr);
}

}  // namespace
}  // namespace yrn::test
