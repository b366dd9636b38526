/*
 * Runs the console inside the test process and drives one of its terminals from a dedicated OS
 * task, while test modules answer the configuration requests sent to them. A test posts an action
 * to the terminal's task and blocks until it has ended, so the lines typed run one after another.
 * A module takes its requests either through a direct handler or through a queue served by its own
 * task; both ways end in the same answer function, which records the exchange and builds the
 * reply. The last function runs the current test again in a new process and gives back the file it
 * wrote.
 */
#include "support/library/recording_terminal.h"

#include <gtest/gtest.h>
#include <yrn/environment.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <semaphore>

#include "console/cli/input_line.h"
#include "console/config_file/current_config.h"
#include "console/config_file/sections.h"
#include "console/plane/exchange.h"
#include "console/plane/message.h"
#include "console/plane/registry.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/command_log.h"
#include "console/vty/server.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "startup/console.h"
#include "support/library/os_fixture.h"
#include "support/process.h"
#include "support/wait.h"

namespace yrn::test {

std::ostream& operator<<(std::ostream& out, const PlaneRecord& record) {
  return out << "{0x" << std::hex << record.oid << std::dec << ", " << record.type << ", \""
             << record.value << "\"}";
}

std::vector<PlaneRecord> plane_records(const CfgMsg* message) {
  std::vector<PlaneRecord> records;
  for (uint32_t i = 0; i < CFG_GetParaCount(message); ++i) {
    const uint32_t type = CFG_GetParaType(message, 0, i);
    std::string value;
    // By-value parameters become decimal text, so a stored 5 compares as "5". The others are
    // copied by length from behind the record head, which keeps zero bytes inside them.
    if (is_by_value_type(type)) {
      value = std::to_string(CFG_GetParaUlong(message, 0, i));
    } else {
      value.assign(reinterpret_cast<const char*>(CFG_GetParaAddr(message, 0, i) + kCfgRecordHead),
                   CFG_GetParaLen(message, 0, i));
    }
    records.push_back({CFG_GetParaOID(message, 0, i), type, value});
  }
  return records;
}

// --- The test module ---

struct TestModule::State {
  uint32_t module_id = 0;
  std::mutex mutex;
  std::vector<PlaneExchange> exchanges;
  uint32_t error = 0;
  // Queue mode only.
  uint32_t queue = 0;
  std::unique_ptr<TestTask> task;

  // Takes the request over and gives the reply: without memory for one, the request itself
  // carries the error back.
  CfgMsg* answer(CfgMsg* request) {
    // The records are copied out first, because the request is freed as soon as a reply exists.
    PlaneExchange exchange{plane_records(request), CFG_GetTermIndex(request), 0};
    CfgMsg* reply = nullptr;
    const std::lock_guard lock(mutex);
    exchange.reply_error = error;
    if (CFG_CreateReplyMsg(request, reply) == 0) {
      CFG_FreeMsg(request);
    } else {
      reply = request;
      exchange.reply_error = kCfgNoMemory;
    }
    if (exchange.reply_error != 0) CFG_SetMsgError(reply, exchange.reply_error, 0);
    exchanges.push_back(std::move(exchange));
    return reply;
  }
};

namespace {

constexpr uint32_t kWake = 0x1;
constexpr uint32_t kStop = 0x2;

// The direct handler is a plain function: it finds its module by the owner's id.
std::mutex g_modules_mutex;
// Holds plain pointers: an entry is added before its module registers and erased after it
// unregisters, so that a request arriving in between finds its module.
std::map<uint32_t, TestModule::State*> g_modules;

uint32_t direct_handler(CfgMsg* request, CfgMsg*& reply) {
  TestModule::State* module = nullptr;
  {
    const std::lock_guard lock(g_modules_mutex);
    const auto found = g_modules.find(module_of_oid(CFG_GetLastParaOID(request)));
    if (found != g_modules.end()) module = found->second;
  }
  if (module == nullptr) {
    ADD_FAILURE() << "a request for no test module";
    CFG_FreeMsg(request);
    return 1;
  }
  reply = module->answer(request);
  return reply == nullptr ? 1 : 0;
}

void serve_queue(TestModule::State& module) {
  for (;;) {
    // Stop wins when both bits are set: 0x3 & 0x2 is not zero, so the loop ends without reading
    // the queue again.
    if (wait_for_any_event(kWake | kStop) & kStop) break;
    CfgQueueMsg message{};
    // Reads until the queue is empty, so that several messages behind one wake are all answered.
    while (VOS_Que_Read(module.queue, message, kVosNoWait) == 0) {
      if (CfgMsg* reply = module.answer(message.message)) {
        EXPECT_EQ(CFG_SendReply(reply), 0U);
      }
    }
  }
}

}  // namespace

TestModule::TestModule(uint32_t module_id, ModuleMode mode) : state_(std::make_unique<State>()) {
  state_->module_id = module_id;
  {
    const std::lock_guard lock(g_modules_mutex);
    g_modules[module_id] = state_.get();
  }
  if (mode == ModuleMode::kDirect) {
    EXPECT_EQ(CFG_RegModule(module_id, 0, 0, 0, direct_handler), 0U);
    return;
  }
  // The queue comes before the task that reads it, and both come before the registration, which
  // hands out their ids.
  EXPECT_EQ(VOS_Que_Create(nullptr, 10, kQueBlocking, state_->queue), 0U);
  state_->task = std::make_unique<TestTask>([state = state_.get()] { serve_queue(*state); });
  EXPECT_EQ(CFG_RegModule(module_id, state_->task->id(), state_->queue, kWake, nullptr), 0U);
}

TestModule::~TestModule() {
  // Unregistering comes first, while the queue and its task still exist. The task is then stopped
  // and joined before the queue it reads is deleted.
  EXPECT_EQ(CFG_UnregModule(state_->module_id), 0U);
  if (state_->task != nullptr) {
    VOS_Ev_Write(state_->task->id(), kStop);
    state_->task->join();
    VOS_Que_Delete(state_->queue);
  }
  const std::lock_guard lock(g_modules_mutex);
  g_modules.erase(state_->module_id);
}

void TestModule::answer_with(uint32_t error) {
  const std::lock_guard lock(state_->mutex);
  state_->error = error;
}

std::vector<PlaneExchange> TestModule::taken() {
  const std::lock_guard lock(state_->mutex);
  // Leaves an empty list behind, so each exchange is handed out once.
  return std::exchange(state_->exchanges, {});
}

// --- The terminal's task ---

// It reads actions from a queue of its own and signals each end.
struct RecordingTerminal::Task {
  struct Post {
    // Only the address travels through the queue. The function stays with the caller of run(),
    // which must not return before the action has ended.
    const std::function<void()>* action;  // null ends the task
    uintptr_t unused[3];
  };
  static_assert(QueueRecord<Post>);

  uint32_t queue = 0;
  std::binary_semaphore done{0};
  std::unique_ptr<TestTask> task;

  Task() {
    EXPECT_EQ(VOS_Que_Create(nullptr, 1, kQueBlocking, queue), 0U);
    // The task may read the queue as soon as it starts, so the queue is created before it.
    task = std::make_unique<TestTask>([this] { serve(); }, "TERM");
  }
  ~Task() {
    VOS_Que_Write(queue, Post{nullptr, {}}, kVosWait);
    task->join();
    VOS_Que_Delete(queue);
  }

  void serve() {
    for (;;) {
      Post post{};
      if (VOS_Que_Read(queue, post, kVosWait) != 0 || post.action == nullptr) return;
      (*post.action)();
      done.release();
    }
  }

  // Must not be called from within an action: the only task that could serve the inner post would
  // be waiting for it, and the patience would run out and end the process.
  void run(const std::function<void()>& action) {
    ASSERT_EQ(VOS_Que_Write(queue, Post{&action, {}}, kVosWait), 0U);
    if (!done.try_acquire_for(kPatience)) {
      // The action still runs on the caller's objects: nothing can go on safely.
      std::fprintf(stderr, "a line on the recording terminal did not end\n");
      std::abort();
    }
  }
};

RecordingTerminal::RecordingTerminal(const std::string& device_file) : device_(device_file) {
  EXPECT_EQ(YRN_API_InitEnv(), 0U);
  EXPECT_EQ(start_console(), 0U);
  EXPECT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
  // The VTY server makes its listener in a task of its own: a count of the pool blocks taken
  // before it listens would find its blocks added later, and a failure made for a line could
  // land in its start.
  EXPECT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 1; }));
  // state() dereferences this pointer without a check, so a missing terminal ends the process here
  // and not in a later call.
  if (EXEC_GetCliState(kCfgFileTerminal) == nullptr) {
    std::fprintf(stderr, "the console started without terminal 999\n");
    std::abort();
  }
  task_ = std::make_unique<Task>();
}

RecordingTerminal::~RecordingTerminal() {
  // The terminal's task is ended while the environment still stands, since its end needs the queue
  // and the task calls.
  task_.reset();
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

void RecordingTerminal::type(std::string_view line) {
  // The view is captured without copying its bytes, which stay valid because run() blocks until
  // the action is over. The state is looked up again after the line is set, inside the terminal's
  // task.
  run([line] {
    CLI_SetInputLine(kCfgFileTerminal, line);
    if (CliTermState* state = EXEC_GetCliState(kCfgFileTerminal)) CLI_ProcessInputLine(*state);
  });
}

void RecordingTerminal::run(const std::function<void()>& action) { task_->run(action); }

CliTermState& RecordingTerminal::state() const { return *EXEC_GetCliState(kCfgFileTerminal); }

std::string RecordingTerminal::line() const { return state().input_line; }

std::string RecordingTerminal::view() const {
  const CmdMode* mode = state().view;
  return mode == nullptr ? std::string() : std::string(mode->name);
}

std::vector<std::string> RecordingTerminal::command_log() { return exec_command_log_texts(); }

std::string RecordingTerminal::current_configuration() {
  // The text is built into a buffer of the full limit and then cut to the length the builder
  // reports, which drops the unused zero bytes.
  std::string text(kCfgTextLimit, '\0');
  CfmText buffer{text.data(), 0, kCfgTextLimit};
  run([&] { EXPECT_EQ(CFM_BuildCfgText(buffer), 0U); });
  text.resize(buffer.length);
  return text;
}

std::string built_in_fresh_process(const std::string& device, const std::string& built,
                                   const std::string& more) {
  // The link is resolved here because /proc/self names whichever process reads it: left as it is
  // in the command, it would lead to the program that opens it there.
  const std::string program = std::filesystem::canonical("/proc/self/exe").string();
  // The variables stand before the program's name and so reach only the new process, where they
  // let the test tell a replay from the first run. `more` goes in unquoted and can add further
  // assignments. The filter limits the new process to the current test.
  must_run(std::string(kReplayDeviceVariable) + "='" + device + "' " + kReplayBuiltVariable + "='" +
           built + "' " + more + " '" + program + "' --gtest_filter=" + current_test_name());
  return read_file(built);
}

}  // namespace yrn::test
