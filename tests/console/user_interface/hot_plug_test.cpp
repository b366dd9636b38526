// Port interfaces coming and going under their terminal lines: the name-to-line mapping, the
// driver's registration, and the settings a line keeps while its port is away.

#include "console/user_interface/hot_plug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "../config_file/arrival_scenes.h"
#include "console/config_file/sections.h"
#include "console/config_file/task.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/user_interface/config_text.h"
#include "console/user_interface/pending_config.h"
#include "console/user_interface/ranges.h"
#include "net/iface/interface.h"
#include "os/memory/allocate.h"
#include "ui_fixture.h"

namespace yrn::test {
namespace {

IFNET_S port(const char* name, uint32_t type = kIfLineAsync) {
  IFNET_S ifnet;
  std::strncpy(ifnet.if_szIfName.data(), name, ifnet.if_szIfName.size() - 1);
  ifnet.if_ulIfType = type;
  return ifnet;
}

TEST(HotPlugIndex, MapsPortNamesToTheirLines) {
  const struct {
    const char* name;
    uint32_t type;
    uint32_t index;
    LineLocation location;
  } kCases[] = {
      {"Async5", kIfLineAsync, 6, {-1, -1, 5, -1}},
      {"Async31", kIfLineAsync, 32, {-1, -1, 31, -1}},
      {"Async32", kIfLineAsync, kLineNoLineIndex, {}},
      {"Serial1/3", kIfLineSerial, 12, {1, -1, 3, -1}},
      {"Serial3/0/7", kIfLineSerial, 32, {3, 0, 7, -1}},
      {"Serial1/0/3:2", kIfLineSerial, 12, {1, 0, 3, 2}},
      {"Serial1/1/3", kIfLineSerial, kLineNoLineIndex, {}},  // card must be 0
      {"Serial4/3", kIfLineSerial, kLineNoLineIndex, {}},    // four slots
      {"Serial1/8", kIfLineSerial, kLineNoLineIndex, {}},    // eight ports a slot
      {"Serial1/0/0/1", kIfLineSerial, kLineNoLineIndex, {}},
      {"Async", kIfLineAsync, kLineNoLineIndex, {}},
      {"Console0", kIfLineConsole, 0, {}},
      {"Aux0", kIfLineAux, 33, {}},
      {"Ethernet0", 1, kLineNoLineIndex, {}},
  };
  for (const auto& row : kCases) {
    LineLocation location{7, 7, 7, 7};
    EXPECT_EQ(LINE_IfToLineIndex(port(row.name, row.type), location), row.index) << row.name;
    EXPECT_EQ(location.slot, row.location.slot) << row.name;
    EXPECT_EQ(location.card, row.location.card) << row.name;
    EXPECT_EQ(location.port, row.location.port) << row.name;
    EXPECT_EQ(location.subport, row.location.subport) << row.name;
  }
}

// A port driver that takes its line at registration and answers the card and port questions.
struct PortDriver {
  static uint32_t ioctl(uintptr_t handle, uint32_t code, uintptr_t argument) {
    auto* driver = reinterpret_cast<PortDriver*>(handle);
    driver->codes.push_back(code);
    if (code == kLineIoRegister) driver->line = reinterpret_cast<Line*>(argument);
    if (code == 217) *reinterpret_cast<uint32_t*>(argument) = 0;
    if (code == 218) *reinterpret_cast<uint32_t*>(argument) = 5;
    return 0;
  }
  std::vector<uint32_t> codes;
  Line* line = nullptr;
};

// A port driver whose transmit holds until the test lets it go, and which notes each transmit and
// whether one came after its port was gone.
struct HeldTransmitPort {
  static uint32_t ioctl(uintptr_t /*handle*/, uint32_t code, uintptr_t argument) {
    if (code == kLineIoRegister) set_line_transmit(*reinterpret_cast<Line*>(argument), transmit);
    if (code == 217 || code == 218) *reinterpret_cast<uint32_t*>(argument) = code == 217 ? 0 : 5;
    return 0;
  }
  static uint32_t transmit(uintptr_t handle, const uint8_t* /*data*/, uint32_t /*length*/) {
    auto& port = *reinterpret_cast<HeldTransmitPort*>(handle);
    std::unique_lock lock(port.mutex);
    ++port.transmits;
    if (port.gone) port.used_after_gone = true;
    port.changed.notify_all();
    port.changed.wait(lock, [&port] { return port.released; });
    return kLineSent;
  }

  std::mutex mutex;
  std::condition_variable changed;
  uint32_t transmits = 0;
  bool released = false;
  bool gone = false;  // the discard has returned
  bool used_after_gone = false;
};

class HotPlug : public UserInterface {
 protected:
  HotPlug() {
    for (auto [ifnet, driver, index] :
         {std::tuple{&async5_, &driver_, 7U}, {&async6_, &driver6_, 8U}}) {
      ifnet->if_ulIfIndex = index;
      ifnet->if_ulDrvHandle = reinterpret_cast<uintptr_t>(driver);
      ifnet->if_pfDrvIoctl = PortDriver::ioctl;
    }
  }
  ~HotPlug() override {
    for (HeldTurn& turn : turns_) turn.release();
    LINE_HotPlug(&async5_, kLineHotDiscard);
    LINE_HotPlug(&async6_, kLineHotDiscard);
  }

  // Posts turn `n` (0 or 1) of the configuration-file task, held there or not.
  void post_turn(size_t n, bool held) { turns_[n].post(held); }
  [[nodiscard]] bool reached(size_t n) { return turns_[n].reached(); }
  void release(size_t n) { turns_[n].release(); }
  // Waits until the task has served every replay posted so far.
  [[nodiscard]] bool replayed() {
    post_turn(1, false);
    return turns_[1].finished();
  }

  static uint32_t speed_of(uint32_t index) {
    const LineCfgLock lock;
    return LINE_GetLine(index)->ulSpeed;
  }
  static void set_speed(uint32_t index, uint32_t speed) {
    const LineCfgLock lock;
    LINE_GetLine(index)->ulSpeed = speed;
  }

  PortDriver driver_;
  PortDriver driver6_;
  IFNET_S async5_ = port("Async5");
  IFNET_S async6_ = port("Async6");
  HeldTurn turns_[2];
};

TEST_F(HotPlug, InsertionNamesTheLineAndRegistersItWithThePortDriver) {
  Line& tty6 = *LINE_GetLine(6);
  ASSERT_EQ(tty6.ulPresent, 0U);
  EXPECT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
  EXPECT_EQ(tty6.ulPresent, 1U);
  EXPECT_STREQ(tty6.szLineName, "tty6");
  EXPECT_EQ(tty6.ulAsyncMode, 1U);
  EXPECT_EQ(tty6.ulIfIndex, 7U);
  EXPECT_EQ(tty6.ulPort, 5);
  EXPECT_EQ(tty6.ulSlot, -1);
  EXPECT_EQ(driver_.line, &tty6);
  ASSERT_NE(tty6.stOps.pfIoctl, nullptr);
  EXPECT_EQ(tty6.stOps.pfIoctl(tty6.ulDrvHandle, 204, 0), 0U);  // the line's setters reach it
  EXPECT_EQ(driver_.codes, (std::vector<uint32_t>{kLineIoRegister, 204}));
  EXPECT_EQ(LINE_IfToLineIndexByIoctl(async5_), 6U);

  // Already present: nothing changes.
  driver_.codes.clear();
  EXPECT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 1U);
  EXPECT_TRUE(driver_.codes.empty());
  EXPECT_EQ(LINE_HotPlug(nullptr, kLineHotInsert), 1U);
  IFNET_S ethernet = port("Ethernet0", 1);
  EXPECT_EQ(LINE_HotPlug(&ethernet, kLineHotInsert), 1U);
}

TEST_F(HotPlug, ARemovedLineGivesItsSettingsBackAtTheNextInsertion) {
  Line& tty6 = *LINE_GetLine(6);
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
  tty6.ulSpeed = 19200;
  std::strcpy(tty6.szAutoCommand, "display users");
  std::strcpy(tty6.szPassword, "Sesame-12");
  tty6.ulPasswordEncrypt = 0;  // given "simple"
  tty6.ulLoginMode = kLoginPassword;
  tty6.ulLockable = 0;

  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotRemove), 0U);
  EXPECT_EQ(tty6.ulPresent, 0U);
  EXPECT_EQ(tty6.ulSpeed, 9600U);
  EXPECT_EQ(tty6.ulLockable, 1U);
  EXPECT_EQ(tty6.ulDrvHandle, 0U);
  EXPECT_EQ(tty6.stOps.pfIoctl, nullptr);
  EXPECT_STREQ(tty6.szAutoCommand, "");
  EXPECT_STREQ(tty6.szLineName, "");
  ASSERT_NE(tty6.pszPending, nullptr);
  const std::string pending = tty6.pszPending;
  EXPECT_NE(pending.find("\r\n speed 19200"), std::string::npos) << pending;
  EXPECT_NE(pending.find("\r\n auto-execute command display users"), std::string::npos) << pending;
  EXPECT_NE(pending.find(" cipher "), std::string::npos) << pending;
  EXPECT_EQ(pending.find("Sesame-12"), std::string::npos) << pending;
  EXPECT_EQ(LINE_HotPlug(&async5_, kLineHotRemove), 1U);  // absent already

  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
  ASSERT_TRUE(replayed());
  const LineCfgLock lock;
  EXPECT_EQ(tty6.pszPending, nullptr);
  EXPECT_EQ(tty6.ulSpeed, 19200U);
  EXPECT_STREQ(tty6.szAutoCommand, "display users");
  EXPECT_STREQ(tty6.szPassword, "Sesame-12");
  EXPECT_EQ(tty6.ulLoginMode, kLoginPassword);
  EXPECT_EQ(tty6.ulDrvHandle, reinterpret_cast<uintptr_t>(&driver_));
}

// Ports that come back before the configuration-file task has replayed what an earlier insertion
// gave it: each line gets its own settings, and none takes the place of another's.
TEST_F(HotPlug, InsertionsThatComeBeforeTheReplayEachGetTheirSettingsBack) {
  for (IFNET_S* ifnet : {&async5_, &async6_}) ASSERT_EQ(LINE_HotPlug(ifnet, kLineHotInsert), 0U);
  set_speed(6, 19200);
  set_speed(7, 38400);
  for (IFNET_S* ifnet : {&async5_, &async6_}) ASSERT_EQ(LINE_HotPlug(ifnet, kLineHotRemove), 0U);

  // Two ports at once.
  post_turn(0, true);
  ASSERT_TRUE(reached(0));
  for (IFNET_S* ifnet : {&async5_, &async6_}) ASSERT_EQ(LINE_HotPlug(ifnet, kLineHotInsert), 0U);
  release(0);
  ASSERT_TRUE(replayed());
  EXPECT_EQ(speed_of(6), 19200U);
  EXPECT_EQ(speed_of(7), 38400U);

  // One port out, in, out and in again before its replay ran.
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotRemove), 0U);
  post_turn(0, true);
  ASSERT_TRUE(reached(0));
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotRemove), 0U);
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
  release(0);
  ASSERT_TRUE(replayed());
  EXPECT_EQ(speed_of(6), 19200U);

  // Out, in and out again, and the replay of the return comes while the port is away: what it
  // replays is kept as the line's pending text, which the next return gives back.
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotRemove), 0U);
  post_turn(0, true);
  ASSERT_TRUE(reached(0));
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotRemove), 0U);
  release(0);
  ASSERT_TRUE(replayed());
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
  ASSERT_TRUE(replayed());
  EXPECT_EQ(speed_of(6), 19200U);
  const LineCfgLock lock;
  EXPECT_EQ(LINE_GetLine(6)->pszPending, nullptr);
}

// The line's part of the user-interface section, from its header up to the next.
std::string line_section(uint32_t index) {
  char* built = nullptr;
  if (LINE_BuildRun("user-interface", built) != 0 || built == nullptr) return {};
  const std::string text = built;
  VOS_Free_X(built);
  const std::string header = "\r\nuser-interface tty " + std::to_string(index) + "\r\n";
  const size_t start = text.find(header);
  if (start == std::string::npos) return {};
  return text.substr(start, text.find("\r\nuser-interface", start + 2) - start);
}

std::string pending_of(uint32_t index) {
  const LineCfgLock lock;
  const char* pending = LINE_GetLine(index)->pszPending;
  return pending != nullptr ? pending : "";
}

// A port that comes and goes ten times before the recovery of its first return has run: the line
// keeps the text it was saved with, in its pending text and in the section, and the recovery gives
// it back once.
TEST_F(HotPlug, APortFlappedBeforeItsRecoveryKeepsTheSavedText) {
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
  set_speed(6, 19200);
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotRemove), 0U);
  const std::string saved = pending_of(6);
  const std::string away = line_section(6);
  ASSERT_NE(saved.find("\r\n speed 19200"), std::string::npos) << saved;
  ASSERT_EQ(away, "\r\nuser-interface tty 6" + saved);

  post_turn(0, true);
  ASSERT_TRUE(reached(0));
  for (int flap = 1; flap <= 10; ++flap) {
    ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
    EXPECT_EQ(line_section(6), away) << "in, flap " << flap;
    ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotRemove), 0U);
    EXPECT_EQ(pending_of(6), saved) << "out, flap " << flap;
    EXPECT_EQ(line_section(6), away) << "out, flap " << flap;
  }
  release(0);
  ASSERT_TRUE(replayed());
  EXPECT_EQ(pending_of(6), saved);
  EXPECT_EQ(line_section(6), away);

  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
  ASSERT_TRUE(replayed());
  EXPECT_EQ(speed_of(6), 19200U);
  EXPECT_EQ(pending_of(6), "");
  EXPECT_EQ(line_section(6), away);
}

// An operator on another line types for a port's line at random moments around its return, while
// the configuration-file task is free or held 300 ms by another request: each setting is refused
// (with the busy text, or as absent hardware) or is in effect and in the section once the recovery
// is over. The recovery never undoes what was typed.
TEST_F(HotPlug, SettingsTypedForAnArrivingPortLineWinOrAreRefused) {
  constexpr int kRounds = 200;
  constexpr auto kHold = std::chrono::milliseconds(300);
  constexpr uint32_t kFreeSpreadUs = 20'000;   // the recovery of a free task is over by then
  constexpr uint32_t kHeldSpreadUs = 400'000;  // past the hold
  const std::string_view prompt = "[Brennix-ui-tty6]";
  set_line_setting(*LINE_GetLine(2), &Line::ulPrivilege, 3U);
  RecordingLine other(2);
  open(other);
  run(other, "system-view\r", kSystemPrompt);

  std::mt19937 random(testing::UnitTest::GetInstance()->random_seed());
  int refused = 0;
  int taken = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // The port is away, with its saved speed.
    ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotDiscard), 0U);
    ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
    set_speed(6, 19200);
    ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotRemove), 0U);
    const bool held = round % 2 == 1;
    if (held) {
      post_turn(0, true);
      ASSERT_TRUE(reached(0));
    }
    const auto start = std::chrono::steady_clock::now();
    std::thread arrival([this] { EXPECT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U); });
    std::this_thread::sleep_for(
        std::chrono::microseconds(random() % (held ? kHeldSpreadUs : kFreeSpreadUs)));
    // The view of an absent line is refused, and so is every setting then.
    const std::string entered = answer_to(other, "user-interface tty 6");
    std::string speed = entered;
    std::string length = entered;
    if (entered.ends_with(prompt)) {
      speed = answer_to(other, "speed 38400");
      length = answer_to(other, "screen-length 30");
      answer_to(other, "quit");
    }
    arrival.join();
    if (held) {
      std::this_thread::sleep_until(start + kHold);
      release(0);
    }
    ASSERT_TRUE(replayed());

    const auto in_effect = [&](const std::string& answer) {
      const bool busy = answer.find(kBusyText) != std::string::npos;
      const bool absent = answer.find("No physical hardware support") != std::string::npos;
      EXPECT_FALSE(busy && absent) << answer;
      (busy || absent ? refused : taken) += 1;
      return !busy && !absent;
    };
    const bool new_speed = in_effect(speed);
    const bool new_length = in_effect(length);
    const std::string section = line_section(6);
    EXPECT_EQ(speed_of(6), new_speed ? 38400U : 19200U) << speed;
    EXPECT_NE(section.find(new_speed ? "\r\n speed 38400" : "\r\n speed 19200"), std::string::npos)
        << section;
    EXPECT_EQ(section.find("\r\n screen-length 30") != std::string::npos, new_length)
        << length << section;
    {
      const LineCfgLock lock;
      EXPECT_EQ(LINE_GetLine(6)->ulScreenLength, new_length ? 30U : 24U) << length;
    }
    if (HasFailure()) break;
  }
  // Both outcomes came up: the moments spread across the return.
  EXPECT_GT(refused, 0);
  EXPECT_GT(taken, 0);
}

// A request in whose turn the configuration-file task takes the lines' semaphore, as a replayed
// line command does, once the test lets it go; and requests that only fill the task's queue.
std::atomic<bool> g_locking_turn_reached{false};
std::atomic<bool> g_locking_turn_released{false};
std::atomic<bool> g_locking_turn_locked{false};
std::atomic<uint32_t> g_fillers_served{0};

void locking_turn_done(CfmPostRecord* /*record*/, uint32_t /*result*/) {
  g_locking_turn_reached = true;
  while (!g_locking_turn_released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const LineCfgLock lock;
  g_locking_turn_locked = true;
}

void filler_done(CfmPostRecord* /*record*/, uint32_t /*result*/) { ++g_fillers_served; }

CfmPostRecord recover_request(CfmPostDone done) {
  CfmPostRecord record{};
  std::strcpy(record.section.data(), "user-interface_recover");
  record.module_id = 0;  // no row's: nothing of the section is replayed
  record.done = done;
  return record;
}

// A port comes back while the configuration-file task's queue is full and the task is about to
// take the lines' semaphore: the insertion lets the semaphore go before it waits to post its
// recovery, so the task takes it, serves its queue, and the recovery reaches it after all.
TEST_F(HotPlug, AnInsertionThatFindsTheTaskQueueFullLetsTheTaskTakeTheLineSemaphore) {
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
  set_speed(6, 19200);
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotRemove), 0U);

  CfmPostRecord locking = recover_request(locking_turn_done);
  ASSERT_EQ(CFM_PostMsg(kReplayOneModule, &locking), 0U);
  ASSERT_TRUE(eventually([] { return g_locking_turn_reached.load(); }));
  std::vector<CfmPostRecord> fillers(kCfmQueueLength, recover_request(filler_done));
  for (CfmPostRecord& filler : fillers) ASSERT_EQ(CFM_PostMsg(kReplayOneModule, &filler), 0U);

  std::atomic<bool> inserted{false};
  std::thread insertion([&] {
    EXPECT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
    inserted = true;
  });
  // Once the line is present the insertion goes on to its recovery and waits for room. A slow
  // machine may let the task take the semaphore first, which hides the fault for a run but never
  // fails a sound insertion.
  ASSERT_TRUE(eventually([] { return line_setting(*LINE_GetLine(6), &Line::ulPresent) == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  g_locking_turn_released = true;
  if (!eventually([] { return g_locking_turn_locked.load(); })) {
    // The insertion holds the semaphore while it waits for room in the queue, which only the task
    // that waits for the semaphore can make: nothing ends that.
    ADD_FAILURE() << "the task never got the lines' semaphore";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  insertion.join();
  EXPECT_TRUE(inserted);
  ASSERT_TRUE(replayed());
  EXPECT_EQ(g_fillers_served.load(), kCfmQueueLength);
  EXPECT_EQ(speed_of(6), 19200U);
}

TEST_F(HotPlug, DiscardForgetsTheSettings) {
  Line& tty6 = *LINE_GetLine(6);
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
  tty6.ulSpeed = 19200;
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotRemove), 0U);
  ASSERT_NE(tty6.pszPending, nullptr);
  EXPECT_EQ(LINE_HotPlug(&async5_, kLineHotDiscard), 0U);
  EXPECT_EQ(tty6.pszPending, nullptr);
  EXPECT_EQ(tty6.ulPendingSize, 0U);
  ASSERT_EQ(LINE_HotPlug(&async5_, kLineHotInsert), 0U);
  EXPECT_EQ(tty6.ulSpeed, 9600U);
}

// A transmit through the port's driver is in flight when the port is discarded: the discard
// returns only once the transmit has ended, and the driver is not used after it.
TEST_F(HotPlug, ADiscardWaitsForATransmitInFlightAndLeavesTheDriverUnused) {
  HeldTransmitPort held;
  IFNET_S ifnet = port("Async5");
  ifnet.if_ulIfIndex = 7;
  ifnet.if_ulDrvHandle = reinterpret_cast<uintptr_t>(&held);
  ifnet.if_pfDrvIoctl = HeldTransmitPort::ioctl;
  ASSERT_EQ(LINE_HotPlug(&ifnet, kLineHotInsert), 0U);
  const uint8_t byte = 'x';
  std::thread writer([&byte] { EXEC_Transmit(6, &byte, 1); });
  std::unique_lock lock(held.mutex);
  ASSERT_TRUE(held.changed.wait_for(lock, kPatience, [&held] { return held.transmits == 1; }));
  lock.unlock();

  std::thread discard([&] {
    EXPECT_EQ(LINE_HotPlug(&ifnet, kLineHotDiscard), 0U);
    const std::lock_guard gone(held.mutex);
    held.gone = true;
    held.changed.notify_all();
  });
  // A discard that does not wait returns at once; one that waits stays until the release. A slow
  // machine can only hide the fault for a run, never fail a sound discard.
  constexpr auto kLook = std::chrono::milliseconds(300);
  lock.lock();
  EXPECT_FALSE(held.changed.wait_for(lock, kLook, [&held] { return held.gone; }));
  held.released = true;
  held.changed.notify_all();
  lock.unlock();
  writer.join();
  discard.join();

  EXPECT_EQ(EXEC_Transmit(6, &byte, 1), 1U);  // the line is absent
  const std::lock_guard after(held.mutex);
  EXPECT_TRUE(held.gone);
  EXPECT_EQ(held.transmits, 1U);
  EXPECT_FALSE(held.used_after_gone);
}

// A port driver that takes its line at registration and answers every transmit at once; one of
// its transmits may report the port gone from inside itself, as a driver that finds its hardware
// unplugged does.
struct QuickPort {
  static uint32_t ioctl(uintptr_t /*handle*/, uint32_t code, uintptr_t argument) {
    if (code == kLineIoRegister) set_line_transmit(*reinterpret_cast<Line*>(argument), transmit);
    if (code == 217 || code == 218) *reinterpret_cast<uint32_t*>(argument) = code == 217 ? 0 : 5;
    return 0;
  }
  static uint32_t transmit(uintptr_t handle, const uint8_t* /*data*/, uint32_t /*length*/) {
    auto& port = *reinterpret_cast<QuickPort*>(handle);
    port.transmits.fetch_add(1);
    if (port.gone_on_transmit != nullptr) {
      port.removal = LINE_HotPlug(std::exchange(port.gone_on_transmit, nullptr), kLineHotRemove);
      if (port.then) port.then();
    }
    return kLineSent;
  }

  std::atomic<uint32_t> transmits{0};
  IFNET_S* gone_on_transmit = nullptr;  // only the writer's thread reads it
  std::atomic<uint32_t> removal{1};
  std::function<void()> then;  // what the transmit does after it reported the port gone
};

IFNET_S quick_port(QuickPort& driver) {
  IFNET_S ifnet = port("Async5");
  ifnet.if_ulIfIndex = 7;
  ifnet.if_ulDrvHandle = reinterpret_cast<uintptr_t>(&driver);
  ifnet.if_pfDrvIoctl = QuickPort::ioctl;
  return ifnet;
}

// A driver that reports its port gone from inside its own transmit: the removal does not wait
// for the transmit that it is called from, and the line lets the driver go.
TEST_F(HotPlug, ADriverThatReportsItsPortGoneFromItsTransmitIsNotWaitedFor) {
  QuickPort driver;
  IFNET_S ifnet = quick_port(driver);
  ASSERT_EQ(LINE_HotPlug(&ifnet, kLineHotInsert), 0U);
  driver.gone_on_transmit = &ifnet;
  std::promise<uint32_t> answered;
  std::thread([&answered] {
    const uint8_t byte = 'x';
    answered.set_value(EXEC_Transmit(6, &byte, 1));
  }).detach();  // a fault leaves it waiting for ever
  std::future<uint32_t> answer = answered.get_future();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(answer.get(), 0U);
  EXPECT_EQ(driver.removal, 0U);
  EXPECT_EQ(line_setting(*LINE_GetLine(6), &Line::ulPresent), 0U);
  const uint8_t byte = 'y';
  EXPECT_EQ(EXEC_Transmit(6, &byte, 1), 1U);
  EXPECT_EQ(driver.transmits.load(), 1U);
}

// A driver that reports its port gone from inside its transmit and then stays there: the port
// that comes back is inserted within the bound, and no other task waits on the line-settings
// semaphore for the transmit meanwhile.
TEST_F(HotPlug, APortBackWhileItsOldTransmitStaysInsideTheDriverIsInsertedWithinTheBound) {
  QuickPort driver;
  IFNET_S ifnet = quick_port(driver);
  ASSERT_EQ(LINE_HotPlug(&ifnet, kLineHotInsert), 0U);
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  driver.gone_on_transmit = &ifnet;
  driver.then = [&] {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&released] { return released; });
  };
  std::thread writer([] {
    const uint8_t byte = 'x';
    EXEC_Transmit(6, &byte, 1);
  });
  ASSERT_TRUE(eventually([&driver] { return driver.removal == 0; }));
  ASSERT_EQ(line_setting(*LINE_GetLine(6), &Line::ulPresent), 0U);

  std::promise<uint32_t> inserted;
  std::thread([&inserted, &ifnet] {
    inserted.set_value(LINE_HotPlug(&ifnet, kLineHotInsert));
  }).detach();  // a fault leaves it waiting until the release
  std::future<uint32_t> insertion = inserted.get_future();
  const auto bound = std::chrono::milliseconds(kLineDriverWaitMs) + std::chrono::seconds(1);
  const bool in_time = insertion.wait_for(bound) == std::future_status::ready;
  std::promise<void> set;
  std::thread([&set] {
    const LineCfgLock lock;
    set.set_value();
  }).detach();
  const bool semaphore_free =
      set.get_future().wait_for(std::chrono::seconds(1)) == std::future_status::ready;
  {
    const std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  writer.join();
  insertion.wait();
  EXPECT_TRUE(in_time);
  EXPECT_TRUE(semaphore_free);
  EXPECT_EQ(insertion.get(), 0U);
  EXPECT_EQ(line_setting(*LINE_GetLine(6), &Line::ulPresent), 1U);
}

// A port that comes and goes while another task writes to its line: its driver sets the line's
// transmit at registration while the writer reads it, and the port's insertion and removal write
// the line's name while the writer reads that. Run under the race detector.
TEST_F(HotPlug, AWriterReadsTheTransmitAndNameThatAnArrivalSets) {
  constexpr int kCycles = 200;
  QuickPort driver;
  IFNET_S ifnet = quick_port(driver);
  std::atomic<bool> done{false};
  std::atomic<uint32_t> named{0};
  std::thread writer([&] {
    const uint8_t byte = 'x';
    while (!done.load()) {
      EXEC_Transmit(6, &byte, 1);
      if (line_name(*LINE_GetLine(6)) == "tty6") named.fetch_add(1);
    }
  });
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    ASSERT_EQ(LINE_HotPlug(&ifnet, kLineHotInsert), 0U);
    ASSERT_EQ(LINE_HotPlug(&ifnet, kLineHotDiscard), 0U);
  }
  ASSERT_EQ(LINE_HotPlug(&ifnet, kLineHotInsert), 0U);
  ASSERT_TRUE(eventually([&] { return driver.transmits.load() > 0 && named.load() > 0; }));
  done = true;
  writer.join();
}

}  // namespace
}  // namespace yrn::test
