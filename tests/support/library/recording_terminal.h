// A terminal for the proofs of the command line: it runs the console's starter over the running
// environment, waits until the saved configuration is recovered and the telnet server listens, and
// types lines on pseudo-terminal 999 from a task of its own, as a terminal's executive would. It
// records what the lines cause: the requests that reach a test module, the display output on the
// debug sink, the command log and what the storage device holds.
//
// The lines run at 999's user level, 15, as the replay's do. The calls are made from the test's
// thread, one at a time; each line runs to its end in the terminal's task before the call
// returns. The environment starts once in a process, so a process has one such terminal, and no
// posted section replay may run on 999 while it types.

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/cli/term_state.h"
#include "console/plane/message.h"
#include "support/library/debug_sink.h"
#include "support/library/file_device.h"

namespace yrn::test {

// The running test's full name, by which another process runs it alone.
inline std::string current_test_name() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "." + info->name();
}

// The environment of the running test started again in a fresh process: the device to replay,
// and the file in which to write down the text that the replay built.
inline constexpr const char* kReplayDeviceVariable = "YRN_TEST_SAVED_DEVICE";
inline constexpr const char* kReplayBuiltVariable = "YRN_TEST_BUILT_TEXT";
// Runs the running test again, alone, in a fresh process with those two variables and the words
// of NAME=value in `more`, and gives the text written down; throws when the process fails.
std::string built_in_fresh_process(const std::string& device, const std::string& built,
                                   const std::string& more = {});

// A record of a request: a by-value type (0 to 4) in decimal, the others as their bytes.
struct PlaneRecord {
  uint32_t oid;
  uint32_t type;
  std::string value;
  bool operator==(const PlaneRecord&) const = default;
};
std::ostream& operator<<(std::ostream& out, const PlaneRecord& record);
// Block 0's records of a message.
std::vector<PlaneRecord> plane_records(const CfgMsg* message);

// A request as the module received it (block 0), and the error that its reply carried.
struct PlaneExchange {
  std::vector<PlaneRecord> records;
  uint32_t terminal;
  uint32_t reply_error;
};

enum class ModuleMode {
  kDirect,  // the handler runs in the sender's task
  kQueue,   // a task of the module's own answers from its queue
};

// A module on the configuration plane that records every request and answers it, with an error
// when one is set. It is registered while the object lives.
class TestModule {
 public:
  TestModule(uint32_t module_id, ModuleMode mode);
  TestModule(const TestModule&) = delete;
  TestModule& operator=(const TestModule&) = delete;
  ~TestModule();

  // The error that later replies carry; 0 for none.
  void answer_with(uint32_t error);
  // The exchanges since the last call, oldest first.
  std::vector<PlaneExchange> taken();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

class RecordingTerminal {
 public:
  // With a device file, the configuration saved there is replayed at the start and saves go
  // there; without one, a device of its own, empty at the start.
  explicit RecordingTerminal(const std::string& device_file = {});
  RecordingTerminal(const RecordingTerminal&) = delete;
  RecordingTerminal& operator=(const RecordingTerminal&) = delete;
  // Ends the terminal's task and the environment.
  ~RecordingTerminal();

  // Sets 999's input line (cut to 256 characters) and processes it as the command line does.
  void type(std::string_view line);
  // Runs the action in the terminal's task.
  void run(const std::function<void()>& action);

  // 999's state, to be read between lines.
  CliTermState& state() const;
  // The input line as processing left it: a TAB completes it in place.
  std::string line() const;
  // The view instance in which 999 stands.
  std::string view() const;

  // What reached the debug sink since the last call.
  std::vector<std::string> display() { return sink_.taken(); }
  // The command log, oldest first.
  static std::vector<std::string> command_log();
  // The device's bytes.
  std::string device() const { return device_.contents(); }
  // The current configuration, built in the terminal's task.
  std::string current_configuration();

 private:
  struct Task;

  FileDevice device_;
  DebugSinkRecorder sink_;
  std::unique_ptr<Task> task_;
};

}  // namespace yrn::test
