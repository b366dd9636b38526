// The VTY task and the calls of the telnet server. Everything but VTY_Trans and VTY_IoCtl runs in
// the VTY task, which owns the port array, the client table and the driver records; VTY_Trans runs
// in the task that writes a line's output and sends on a copy of the descriptor of its own.

#include "console/vty/server.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "base/numbers.h"
#include "console/config_file/sections.h"
#include "console/telnet/state_machine.h"
#include "console/terminal/lines.h"
#include "console/terminal/session.h"
#include "console/terminal/session_access.h"
#include "console/vty/client_reads.h"
#include "console/vty/debugging.h"
#include "log/memory_warnings.h"
#include "net/socket/calls.h"
#include "os/kernel/assert.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "os/kernel/semaphores.h"
#include "os/kernel/time.h"
#include "os/memory/allocate.h"
#include "os/task.h"

namespace yrn {

std::atomic<uint32_t> g_ulVtyUserNum{0};
std::atomic<uint32_t> g_ulVtyListenNum{0};
std::array<VTY_PORT_S*, kVtyPortSlots> g_pstVtyPortArray{};

namespace {

constexpr const char* kTaskName = "VTYS";
constexpr uint32_t kTaskPriority = 128;
constexpr uint32_t kPassMs = 100;
constexpr uint32_t kRecoveryStepMs = 50;
constexpr uint32_t kTransWaitMs = 100;
constexpr uint32_t kRestMs = 1;
constexpr int32_t kListenBacklog = 5;
constexpr uint16_t kNoAsyncPort = 22;
constexpr uint16_t kKeepAliveIdle = 9;
constexpr uint16_t kKeepAliveCount = 10;
constexpr int32_t kIpPrecedenceCritical = 6;  // the top three bits of TOS: 0xC0
constexpr uint32_t kLoginsWaitingPerAddress = 2;

struct LineErrorMessage {
  uintptr_t code;
  uintptr_t driver;
  uintptr_t spare1;
  uintptr_t spare2;
};

struct RedirectMessage {
  uintptr_t close;  // 0 opens the two ports, 1 closes them
  uintptr_t reverse_slot;
  uintptr_t raw_slot;
  uintptr_t spare;
};

// The task's own state. Only the VTY task touches it, but for the ids that the stop reads.
struct VtyServer {
  uint32_t async_queue = 0;
  // Written by the executives' detach too, which may come after the task has ended.
  std::atomic<uint32_t> line_error_queue{0};
  uint32_t redirect_queue = 0;
  std::array<int32_t, kVtyClientSlots> client_sockets{};
  std::array<std::shared_ptr<VTYDRV>, kVtyClientSlots> drivers{};
  // What each connection may still read in the current pass.
  std::array<uint32_t, kVtyClientSlots> read_shares{};
  std::array<uint32_t, kVtyIdleCounters> idle_errors{};
  VtyStatistics minute;
  uint32_t passes = 0;
  bool more_waiting = false;  // a connection had bytes left when its share of the pass was spent
  uint32_t free_lines = 0;
  // The telnet connections that wait for a line to come free, oldest first.
  struct LineWait {
    int32_t socket;
    uint32_t peer_address;  // as VTY_InitTelDrv takes it
    uint64_t since_ms;
    bool at_limit;  // came when the limit of users was reached, and hears so if no line comes
  };
  std::vector<LineWait> line_waits;
};
VtyServer g_server;

// The releases that found the line-error queue full, which the task serves after the queue. Any
// task's detach writes them; a record is released once and no more records live than client
// slots, so the list never overflows.
struct KeptReleases {
  std::mutex mutex;
  std::array<uintptr_t, kVtyClientSlots> handles{};
  size_t count = 0;
};
KeptReleases g_kept_releases;

void keep_release(uintptr_t handle) {
  const std::lock_guard lock(g_kept_releases.mutex);
  if (VOS_Assert_X(g_kept_releases.count < g_kept_releases.handles.size())) {
    g_kept_releases.handles[g_kept_releases.count++] = handle;
  }
}

// 0 once none is kept.
uintptr_t take_kept_release() {
  const std::lock_guard lock(g_kept_releases.mutex);
  return g_kept_releases.count == 0 ? 0 : g_kept_releases.handles[--g_kept_releases.count];
}

// The records of a life of the task that has ended are gone with it.
void forget_kept_releases() {
  const std::lock_guard lock(g_kept_releases.mutex);
  g_kept_releases.count = 0;
}

struct TaskControl {
  std::atomic<uint32_t> task{kNoTask};
  uintptr_t thread = kNoThreadHandle;
  uint32_t ended = 0;    // the body's last act gives it
  uint32_t started = 0;  // given once the port table and port 23 are made, or the start failed
};
TaskControl g_control;

// --- Lines ---

Line* line_of(const VTYDRV& driver) { return LINE_GetLine(driver.ulLineIndex); }

void control_line(const Line& line, uint32_t code) {
  if (line.stOps.pfControl != nullptr) line.stOps.pfControl(line.ulLineIndex, code);
}

void wake_session(uint32_t line_index, uint32_t events) {
  const std::shared_ptr<ExecSession> session = line_session(line_index);
  if (session && session->ulTaskId.load() != 0) VOS_Ev_Write(session->ulTaskId.load(), events);
}

uintptr_t handle_of(const std::shared_ptr<VTYDRV>& driver) {
  return reinterpret_cast<uintptr_t>(driver.get());
}

// --- The connection's side of the telnet machine ---

class DriverHooks : public VtyConnection {
 public:
  explicit DriverHooks(VTYDRV& driver) : driver_(driver) {}

  int32_t read(MutableBytes into) override {
    return SOCK_Read(driver_.lSocket, into.data(), static_cast<int32_t>(into.size()));
  }
  void line_receive(ByteView bytes) override {
    const Line* line = line_of(driver_);
    if (line != nullptr && line->stOps.pfReceive != nullptr) {
      line->stOps.pfReceive(line->ulLineIndex, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
  }
  // A port's removal may take the line's driver meanwhile: the transmit is counted in flight.
  void raw_transmit(ByteView bytes) override { to_line(bytes); }
  void line_transmit(uint8_t byte) override { to_line(ByteView(&byte, 1)); }
  bool send_kept() override {
    if (driver_.ulKeptLen == 0) return true;
    if (yrn::line_transmit(driver_.ulLineIndex, driver_.ucKeptOut, driver_.ulKeptLen) ==
        kLineTransmitBusy) {
      return false;
    }
    driver_.ulKeptLen = 0;
    return true;
  }
  bool output_kept() const override { return driver_.ulKeptLen != 0; }
  void release_redirect() override {
    Line* line = line_of(driver_);
    if (line == nullptr) return;
    VTY_IoCtl(handle_of(line_redirect_driver(line->ulLineIndex)), kLineIoRelease, 0);
    control_line(*line, kLineCtlRedirectEnd);
    released_ = true;
  }
  void send(ByteView bytes) override {
    SOCK_Send(driver_.lSocket, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
  }
  bool fsm_tracing() const override { return vty_debugging(kVtyDebugFsm); }
  bool negotiate_tracing() const override { return vty_debugging(kVtyDebugNegotiate); }
  bool input_hidden() const override {
    const std::shared_ptr<ExecSession> session = line_session(driver_.ulLineIndex);
    return session && session->no_echo.load();
  }
  void trace_fsm(const VtyFsmTrace& trace) override { VTY_SendDebugInfo(trace); }
  void trace_negotiation(VtyNegoDirection direction, ByteView bytes) override {
    VTY_DebugNegotiation(direction, bytes);
  }

  bool released() const override { return released_; }

 private:
  // The VTY task never waits for a redirected line's driver: the bytes that a busy driver does not
  // take wait in the record, after any that wait already, and the connection is not read until
  // they have gone.
  void to_line(ByteView bytes) {
    if (driver_.ulKeptLen == 0 &&
        yrn::line_transmit(driver_.ulLineIndex, bytes.data(),
                           static_cast<uint32_t>(bytes.size())) != kLineTransmitBusy) {
      return;
    }
    const size_t room = sizeof driver_.ucKeptOut - driver_.ulKeptLen;
    VOS_Assert_X(bytes.size() <= room);  // one read at most waits
    const size_t taken = std::min(room, bytes.size());
    std::copy_n(bytes.begin(), taken, driver_.ucKeptOut + driver_.ulKeptLen);
    driver_.ulKeptLen += static_cast<uint32_t>(taken);
  }

  VTYDRV& driver_;
  bool released_ = false;
};

// --- Tables ---

std::shared_ptr<VTYDRV> new_driver() {
  void* block = VOS_Malloc_X(kVtyMemDriver, sizeof(VTYDRV));
  if (block == nullptr) return nullptr;
  return {new (block) VTYDRV{}, [](VTYDRV* driver) {
            driver->~VTYDRV();
            void* freed = driver;
            VOS_Free_X(freed);
          }};
}

std::shared_ptr<VTYDRV> driver_of_socket(int32_t socket) {
  const size_t slot = VTY_FindClientSocket(socket);
  return slot < kVtyClientSlots ? g_server.drivers[slot] : nullptr;
}

void forget_client(int32_t socket) {
  const size_t slot = VTY_DelClientSocket(socket);
  if (slot < kVtyClientSlots) g_server.drivers[slot].reset();
}

void count_down_user(uint32_t port_kind) {
  if (port_kind == kVtyPortTelnet) g_ulTelnetUserNum.fetch_sub(1);
  g_ulVtyUserNum.fetch_sub(1);
}

void refuse(int32_t socket, std::string_view text) {
  SOCK_Send(socket, text.data(), static_cast<int32_t>(text.size()), 0);
}

// Whether the line waits for its session to log in: it asks for a login, and its session has not
// started or not logged in yet.
bool awaits_login(uint32_t index) {
  const Line* line = LINE_GetLine(index);
  if (line == nullptr || line_setting(*line, &Line::ulLoginMode) == kLoginNone) return false;
  const std::shared_ptr<ExecSession> session = line_session(index);
  return !session || !session->login_done.load();
}

// Whether the client has hung up or the server has let the connection go. Its line may hold the
// driver and the session for a while yet, but the address no longer uses it.
bool connection_ended(const VTYDRV& driver) {
  return VTY_FindClientSocket(driver.lSocket) >= kVtyClientSlots ||
         SOCK_GetConnState(driver.lSocket) != kConnectionOpen;
}

// The telnet connections that hold a line and whose clients are still there, whose count the limit
// of users bounds. A connection that waits for a line holds none.
uint32_t live_telnet_users() {
  return static_cast<uint32_t>(std::ranges::count_if(g_server.drivers, [](const auto& driver) {
    return driver != nullptr && driver->ulPortKind == kVtyPortTelnet &&
           driver->ulLineIndex < kLineCount && !connection_ended(*driver);
  }));
}

// Whether one more telnet user would pass the limit of users.
bool telnet_users_full() { return live_telnet_users() + 1 > g_ulMaxVtyUser.load(); }

// The VTY lines but `except_index` whose connections from the address are still there and have
// not logged in.
uint32_t lines_awaiting_login(uint32_t peer_address, uint32_t except_index) {
  const std::string address = VOS_IpAddrToStr(peer_address);
  uint32_t waiting = 0;
  for (uint32_t other = 0; other < kLineCount; ++other) {
    const Line* line = LINE_GetLine(other);
    if (other == except_index || line == nullptr || line->ulLineType != kLineVty) continue;
    const std::shared_ptr<VTYDRV> driver = line_vty_driver(other);
    if (driver != nullptr && address == driver->szIPAddr && !connection_ended(*driver) &&
        awaits_login(other)) {
      ++waiting;
    }
  }
  return waiting;
}

// The usual guard of a network login: one address holds at most two lines that have not logged
// in, so that it cannot keep out every other one by guessing or by staying silent. `index` is the
// line that a new connection from the address would take; a line whose connection has ended does
// not count.
bool address_may_log_in(uint32_t index, uint32_t peer_address) {
  return !awaits_login(index) ||
         lines_awaiting_login(peer_address, index) < kLoginsWaitingPerAddress;
}

// Whether a VTY line that is held now may soon come free: its client has gone, or it has not
// logged in yet, and a client that did not want the prompt leaves it at once. A connection that
// finds every line held waits for such a line, in turn, rather than being refused while another
// client's prompt is on its way: a crowd that calls again at once would otherwise take each line
// come free before the caller who was there first.
bool vty_line_may_come_free() {
  for (uint32_t index = 0; index < kLineCount; ++index) {
    const Line* line = LINE_GetLine(index);
    if (line == nullptr || line->ulLineType != kLineVty) continue;
    const std::shared_ptr<VTYDRV> driver = line_vty_driver(index);
    if (driver != nullptr && (connection_ended(*driver) || awaits_login(index))) return true;
  }
  return false;
}

// The same guard for the connections that wait for a line, which would otherwise let one address
// fill the server with them: its waiting connections count with its lines not logged in.
bool address_may_wait_for_line(uint32_t peer_address) {
  const auto own =
      std::ranges::count(g_server.line_waits, peer_address, &VtyServer::LineWait::peer_address);
  return lines_awaiting_login(peer_address, kLineCount) + static_cast<uint32_t>(own) <
         kLoginsWaitingPerAddress;
}

// --- Listeners ---

void open_listener(VTY_PORT_S& port, int32_t slot) {
  const int32_t socket = VTY_CreateSocket(static_cast<uint16_t>(port.ulPort), kSockStream, true);
  if (socket < 0) {
    VOS_OutPrintf("\r\nInitializing listenPort in VTY_InitVTY failed!");
    return;
  }
  if (SOCK_Listen(socket, kListenBacklog) != 0) {
    VOS_OutPrintf("\r\nSetting Listen on listenPort[%d] failed!", slot);
    SOCK_Close(socket);
    return;
  }
  port.lListenSocket = socket;
  g_ulVtyListenNum.fetch_add(1);
}

void close_listener(VTY_PORT_S& port) {
  if (port.lListenSocket < 0) return;
  SOCK_Close(port.lListenSocket);
  port.lListenSocket = -1;
  g_ulVtyListenNum.fetch_sub(1);
}

void free_port_array() {
  for (VTY_PORT_S*& port : g_pstVtyPortArray) {
    if (port == nullptr) continue;
    close_listener(*port);
    void* block = port;
    VOS_Free_X(block);
    port = nullptr;
  }
}

// --- The task's passes ---

// What a pass does with a new connection of a listener, with what a client sent, and with its end.
uint32_t take_connection(int32_t listener, int32_t socket);
void serve_line_waits();
std::optional<VtyReadEnd> read_client(int32_t socket, uint32_t& bytes_read);
uint32_t end_connection(const std::shared_ptr<VTYDRV>& driver);

void trace_accept(std::string_view text) {
  if (vty_debugging(kVtyDebugNegotiate)) VTY_DebugStat(text);
}

void begin_pass() {
  g_server.more_waiting = false;
  for (size_t slot = 0; slot < kVtyClientSlots; ++slot) {
    if (g_server.client_sockets[slot] >= 0) g_server.read_shares[slot] = kVtyReadShare;
  }
}

// The stack drops the messages that find the queue full, so a client that keeps it full would
// hide every other one: each pass also takes what waits on every listener and connection.
void serve_waiting() {
  for (const VTY_PORT_S* port : g_pstVtyPortArray) {
    if (port == nullptr) break;
    for (int32_t taken = 0; taken < kListenBacklog && port->lListenSocket >= 0; ++taken) {
      const int32_t listener = port->lListenSocket;
      const int32_t socket = SOCK_Accept(listener, nullptr, nullptr);
      if (socket <= 0) break;
      ++g_server.minute.accepts;
      trace_accept("\r\n (0)VTY ACCEPT BEGIN ! ");
      take_connection(listener, socket);
    }
  }
  for (size_t slot = 0; slot < kVtyClientSlots; ++slot) {
    const int32_t socket = g_server.client_sockets[slot];
    if (socket >= 0 && g_server.read_shares[slot] > 0) {
      read_client(socket, g_server.minute.bytes_read);
    }
  }
}

void serve_line_errors();

// A crowd can keep the socket queue from ever emptying, and the records that lines let go must not
// wait for it to: the line errors are served again after this many socket messages.
constexpr uint32_t kMessagesBetweenLineErrors = 64;

void serve_socket_messages() {
  SOCK_ASYNMSG_S message{};
  QueueMessage words{};
  uint32_t served = 0;
  while (VOS_Que_Read(g_server.async_queue, words, kVosNoWait) == 0) {
    if (++served % kMessagesBetweenLineErrors == 0) serve_line_errors();
    std::memcpy(&message, words.data(), sizeof message);
    if (message.magic != kAsynMessageMagic || message.event < ASYN_READ ||
        message.event > ASYN_PEERCLOSE) {
      continue;
    }
    switch (message.event) {
      case ASYN_READ:
        ++g_server.minute.reads;
        if (VOS_Assert_X(message.user == kVtyUserWord)) {
          VTY_DoTELRead(message, g_server.minute.bytes_read);
        }
        break;
      case ASYN_WRITE: {
        ++g_server.minute.writes;
        const std::shared_ptr<VTYDRV> driver = LINE_FindVtyDrv(message.fd);
        const Line* line = driver == nullptr ? nullptr : line_of(*driver);
        if (line != nullptr && line_use(line->ulLineIndex) != kLineRedirected) {
          wake_session(line->ulLineIndex, kVtySessionWritable);
        }
        break;
      }
      case ASYN_CLOSE: {
        ++g_server.minute.closes;
        const std::shared_ptr<VTYDRV> driver = LINE_FindVtyDrv(message.fd);
        if (driver != nullptr && driver->lSocket > 0) VTY_DoTELClose(message);
        break;
      }
      case ASYN_ACCEPT:
        ++g_server.minute.accepts;
        if (VOS_Assert_X(message.user == kVtyUserWord)) VTY_DoTELAccept(message);
        break;
      case ASYN_PEERCLOSE:
        ++g_server.minute.peer_closes;
        VTY_DoTELClose(message);
        break;
      default:
        break;
    }
  }
}

void serve_release(uintptr_t handle) {
  const auto* driver = reinterpret_cast<const VTYDRV*>(handle);
  // Only a session of this connection is ended: a line that let the driver go may already run
  // the session of a connection accepted since.
  const Line* line = line_of(*driver);
  if (line != nullptr && line_session(line->ulLineIndex) &&
      (line_vty_driver(line->ulLineIndex).get() == driver ||
       line_redirect_driver(line->ulLineIndex).get() == driver)) {
    EXEC_StopLine(line->ulLineIndex);
  }
  VTY_FreeDrv(handle);
}

void serve_line_errors() {
  LineErrorMessage message{};
  while (VOS_Que_Read(g_server.line_error_queue, message, kVosNoWait) == 0) {
    if (message.code != kVtyLineErrorCode || message.driver == 0) continue;
    serve_release(message.driver);
  }
  while (const uintptr_t handle = take_kept_release()) serve_release(handle);
}

void redirect_port(size_t slot, bool close) {
  if (slot >= kVtyPortSlots || g_pstVtyPortArray[slot] == nullptr) return;
  VTY_PORT_S& port = *g_pstVtyPortArray[slot];
  if (close) {
    close_listener(port);
  } else if (port.lListenSocket < 0) {
    open_listener(port, static_cast<int32_t>(slot));
  }
}

void serve_redirects() {
  RedirectMessage message{};
  while (VOS_Que_Read(g_server.redirect_queue, message, kVosNoWait) == 0) {
    redirect_port(message.reverse_slot, message.close != 0);
    redirect_port(message.raw_slot, message.close != 0);
  }
}

// A connection whose TCP state stays broken for 500 quiet passes has its session stopped.
void check_idle_lines() {
  size_t counter = 0;
  uint32_t free_lines = 0;
  for (uint32_t index = 0; index < kLineCount && counter < kVtyIdleCounters; ++index) {
    const Line* line = LINE_GetLine(index);
    if (line == nullptr || line->ulLineType != kLineVty) continue;
    uint32_t& errors = g_server.idle_errors[counter++];
    const std::shared_ptr<VTYDRV> driver = line_vty_driver(index);
    if (driver == nullptr) ++free_lines;
    if (driver == nullptr || SOCK_GetConnState(driver->lSocket) == kConnectionOpen ||
        line_of(*driver) == nullptr) {
      errors = 0;
      continue;
    }
    if (++errors >= kVtyIdlePassesMax) {
      errors = 0;
      control_line(*line, kLineCtlClosed);
    }
  }
  g_server.free_lines = free_lines;
}

void send_statistics() {
  const VtyStatistics& minute = g_server.minute;
  std::string text = "\r\n The clear user number is [" + std::to_string(g_server.free_lines) + "]";
  VTY_DebugStat(text);
  text = "\r\n The TcpState error time(s) is";
  for (size_t i = 0; i < kVtyIdleCounters; ++i) {
    text += " VT" + std::to_string(i) + ":[" + std::to_string(g_server.idle_errors[i]) + "]";
  }
  VTY_DebugStat(text);
  text = "\r\n DO Accept [" + std::to_string(minute.accepts) + "] time(s) last minute.";
  text += "\r\n DO Read [" + std::to_string(minute.reads) + "] time(s) last minute.";
  text += "\r\n DO PeerClose [" + std::to_string(minute.peer_closes) + "] time(s) last minute.";
  text += "\r\n DO Close [" + std::to_string(minute.closes) + "] time(s) last minute.";
  text += "\r\n DO Write [" + std::to_string(minute.writes) + "] time(s) last minute.";
  VTY_DebugStat(text);
  text = "\r\n Read [" + std::to_string(minute.bytes_read) + "] btye(s) last minute.\r\n \r\n";
  VTY_DebugStat(text);
}

void count_pass() {
  if (++g_server.passes < kVtyStatisticsPasses) return;
  g_server.passes = 0;
  if (vty_debugging(kVtyDebugNegotiate)) send_statistics();
  g_server.minute = {};
}

// Every connection goes: its session is told and stopped, its socket closed, its record released.
void close_everything() {
  for (size_t slot = 0; slot < kVtyClientSlots; ++slot) {
    const int32_t socket = g_server.client_sockets[slot];
    if (socket < 0) continue;
    if (const std::shared_ptr<VTYDRV> driver = g_server.drivers[slot]) {
      if (Line* line = line_of(*driver)) {
        if (line_vty_driver(line->ulLineIndex) == driver) {
          control_line(*line, kLineCtlClosed);
        } else if (line_redirect_driver(line->ulLineIndex) == driver) {
          control_line(*line, kLineCtlRedirectEnd);
        }
        wake_session(line->ulLineIndex, kVtySessionClosed);
      }
    }
  }
  serve_line_errors();
  for (size_t slot = 0; slot < kVtyClientSlots; ++slot) {
    const int32_t socket = g_server.client_sockets[slot];
    if (socket < 0) continue;
    if (const std::shared_ptr<VTYDRV> driver = g_server.drivers[slot]) {
      if (driver->ulLineIndex < kLineCount) {
        count_down_user(driver->ulPortKind);
      } else {
        g_ulVtyUserNum.fetch_sub(1);  // it waited for a line
      }
    }
    SOCK_Close(socket);
    g_server.client_sockets[slot] = -1;
    g_server.drivers[slot].reset();
  }
  g_server.line_waits.clear();
  free_port_array();
}

// Polls the end of the start-up replay; false when the task is asked to stop first.
bool VTY_WaitCfgRecover() {
  while (CFM_IsRecoverFinished() != 1) {
    uint32_t events = 0;
    if (VOS_Ev_Read(kVtyEventStop, events, kVosWait, kRecoveryStepMs) == 0) return false;
  }
  return true;
}

struct Queues {
  Queues() = default;
  Queues(const Queues&) = delete;
  Queues& operator=(const Queues&) = delete;
  ~Queues() {
    if (const uint32_t queue = g_server.line_error_queue.exchange(0); queue != 0) {
      VOS_Que_Delete(queue);
    }
    forget_kept_releases();
    for (uint32_t* queue : {&g_server.async_queue, &g_server.redirect_queue}) {
      if (*queue != 0) VOS_Que_Delete(*queue);
      *queue = 0;
    }
  }
};

void serve() {
  for (;;) {
    // Bytes left from the last pass need no wait.
    const bool hurry = g_server.more_waiting;
    uint32_t events = 0;
    VOS_Ev_Read(kVtyEventRedirect | kVtyEventSocket | kVtyEventLineError | kVtyEventLineReady |
                    kVtyEventStop,
                events, (hurry ? kVosNoWait : kVosWait) | kVosAnyEvent, kPassMs);
    if ((events & kVtyEventStop) != 0) return;
    begin_pass();
    if ((events & kVtyEventSocket) != 0) serve_socket_messages();
    if ((events & kVtyEventLineError) != 0) serve_line_errors();
    if ((events & kVtyEventRedirect) != 0) serve_redirects();
    serve_line_waits();
    serve_waiting();
    if (events == 0 && !hurry) check_idle_lines();
    count_pass();
  }
}

// The start returns once the port table is made, so that a redirect typed after it finds its
// ports; every way out of the task's start gives it.
class StartDone {
 public:
  StartDone() = default;
  StartDone(const StartDone&) = delete;
  StartDone& operator=(const StartDone&) = delete;
  ~StartDone() { give(); }

  void give() {
    if (given_) return;
    given_ = true;
    VOS_Sm_V(g_control.started);
  }

 private:
  bool given_ = false;
};

void task_body(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  struct Ended {
    Ended() = default;
    Ended(const Ended&) = delete;
    Ended& operator=(const Ended&) = delete;
    ~Ended() {
      SOCK_ReleaseTask();
      VOS_Sm_V(g_control.ended);
    }
  } ended;
  forget_kept_releases();
  const Queues queues;
  StartDone start;
  if (VOS_Que_Create("VTYAsynQueue", 0, kQueNonBlocking, g_server.async_queue) != 0) {
    VOS_OutPrintf("\r\nCreate VTY AsynQueue failed, the application will be down!!");
    return;
  }
  uint32_t line_error_queue = 0;
  if (VOS_Que_Create("VTYLineErrQueue", 0, kQueNonBlocking, line_error_queue) != 0) {
    VOS_OutPrintf("\r\nCreate VTY LineErrQueue failed, the application will be down!!");
    return;
  }
  g_server.line_error_queue = line_error_queue;
  if (VOS_Que_Create("VTYRedirectQueue", 0, kQueNonBlocking, g_server.redirect_queue) != 0) {
    VOS_OutPrintf("\r\nCreate VTY RedirectQueID failed, the application will be down!!");
    return;
  }
  if (VTY_InitVTY() != 0) {
    VOS_OutPrintf("\r\nInitialize VTY failed, the application will be down!!");
    free_port_array();
    return;
  }
  start.give();
  if (VTY_WaitCfgRecover()) serve();
  close_everything();
}

// A descriptor copied into the calling task, closed on every way out.
class SocketCopy {
 public:
  explicit SocketCopy(int32_t socket) : socket_(socket) {}
  SocketCopy(const SocketCopy&) = delete;
  SocketCopy& operator=(const SocketCopy&) = delete;
  ~SocketCopy() {
    if (socket_ > 0) SOCK_Close(socket_);
  }

 private:
  int32_t socket_;
};

// One send of VTY_Trans: the bytes left, or the answer when there is nothing more to do.
std::optional<uint32_t> send_some(VTYDRV& driver, int32_t socket, std::span<const uint8_t>& rest,
                                  bool waited) {
  std::atomic_ref<uint32_t> failures(driver.ulSendErrCount);
  const int32_t sent = SOCK_Send(socket, rest.data(), static_cast<int32_t>(rest.size()), 0);
  if (sent == static_cast<int32_t>(rest.size())) {
    failures = 0;
    return kVtyTransDone;
  }
  if (sent < 0 && sent != kEWouldBlock && (waited || sent != kEInProgress)) {
    return failures.fetch_add(1) + 1 >= kVtySendFailuresMax ? kVtyTransBroken : kVtyTransDone;
  }
  if (sent > 0) {
    failures = 0;
    rest = rest.subspan(static_cast<size_t>(sent));
  }
  return std::nullopt;
}

// The line's idle limit in milliseconds; 0 for none.
uint64_t idle_limit_ms(const Line& line) { return uint64_t{LINE_IdleSeconds(line)} * 1000; }

// The session's own output waits for room. A client that stops reading must not hold the session
// for good: the wait ends with a stop or a free of the line, and once no byte has left for the
// line's idle limit the session is stopped as an idle one is. A session that is ending sends what
// fits and no more. Each wake-up tries the send again, so a lost message of room costs one wait.
uint32_t wait_to_send(VTYDRV& driver, int32_t socket, std::span<const uint8_t>& rest,
                      const Line& line, ExecSession& session) {
  const uint64_t limit = idle_limit_ms(line);
  uint64_t last_progress = VOS_Tm_MsecSinceStart();
  while (session.ulStopped.load() != 1) {
    uint32_t events = 0;
    VOS_Ev_Read(kVtySessionWritable | kVtySessionClosed | kVtySessionAbort | kExecEvStop, events,
                kVosWait | kVosAnyEvent, kTransWaitMs);
    if ((events & kExecEvStop) != 0) {
      VOS_Ev_Write(session.ulTaskId.load(), kExecEvStop);  // for the session's own look
      return kVtyTransDone;
    }
    if ((events & (kVtySessionClosed | kVtySessionAbort)) != 0) return kVtyTransDone;
    const size_t before = rest.size();
    const bool writable = (events & kVtySessionWritable) != 0;
    if (const std::optional<uint32_t> done = send_some(driver, socket, rest, writable)) {
      return *done;
    }
    const uint64_t now = VOS_Tm_MsecSinceStart();
    if (rest.size() < before) {
      last_progress = now;
    } else if (limit != 0 && now - last_progress >= limit) {
      EXEC_Control(line.ulLineIndex, kExecStopCode);
      return kVtyTransBroken;
    }
  }
  return kVtyTransDone;
}

// No delay, urgent data inline and the precedence of network control (TOS 0xC0); a refusal is
// reported and the connection goes on without it.
void set_connection_options(int32_t socket) {
  const int32_t on = 1;
  const int32_t precedence = kIpPrecedenceCritical;
  if (const int32_t result = SOCK_SetSockOpt(socket, kLevelTcp, kTcpNoDelay, &on, sizeof on)) {
    VOS_SendWarningInfo("setcsockopt(IPPROTO_TCP)'s  error code is " + std::to_string(result) +
                        " \r\n");
  }
  if (const int32_t result = SOCK_SetSockOpt(socket, kSolSocket, kSoOobInline, &on, sizeof on)) {
    VOS_SendWarningInfo("setcsockopt(SOL_SOCKET)'s  error code is " + std::to_string(result) +
                        " \r\n");
  }
  if (const int32_t result =
          SOCK_SetSockOpt(socket, kLevelIp, kIpPrecedence, &precedence, sizeof precedence)) {
    VOS_SendWarningInfo("setcsockopt(IPPROTO_IP)'s  error code is " + std::to_string(result) +
                        " \r\n");
  }
}

}  // namespace

uint32_t vty_task_id() { return g_control.task.load(); }

void VTY_LineCanTakeMore() {
  if (const uint32_t id = g_control.task.load(); id != kNoTask)
    VOS_Ev_Write(id, kVtyEventLineReady);
}

uint32_t start_vty_task() {
  if (g_control.task.load() != kNoTask) return 1;
  LINE_SetVtyDriverOps(VTY_Transmit, VTY_IoCtl);
  if (VOS_Sm_Create(nullptr, 0, 1, 0, g_control.ended) != 0) return 1;
  if (VOS_Sm_Create(nullptr, 0, 1, 0, g_control.started) != 0) {
    VOS_Sm_Delete(g_control.ended);
    g_control.ended = 0;
    return 1;
  }
  TaskId id = kNoTask;
  const bool created = VOS_CreateTask(kTaskName, id, task_body, kTaskPriority) == 0;
  if (created) VOS_Sm_P(g_control.started, kVosWait);
  VOS_Sm_Delete(g_control.started);
  g_control.started = 0;
  if (!created) {
    VOS_Sm_Delete(g_control.ended);
    g_control.ended = 0;
    return 1;
  }
  g_control.thread = VOS_GetSysTaskID(id);
  g_control.task.store(id);
  return 0;
}

void stop_vty_task() {
  const TaskId id = g_control.task.load();
  if (id == kNoTask) return;
  VOS_Ev_Write(id, kVtyEventStop);
  VOS_Sm_P(g_control.ended, kVosWait);
  while (task_thread_is_alive(g_control.thread)) VOS_T_Delay(kRestMs);
  VOS_Sm_Delete(g_control.ended);
  g_control.ended = 0;
  g_control.thread = kNoThreadHandle;
  g_control.task.store(kNoTask);
}

void VTY_TaskEntry() { task_body(0, 0, 0, 0); }

uint32_t VTY_InitVTY() {
  free_port_array();
  g_server.client_sockets.fill(-1);
  for (std::shared_ptr<VTYDRV>& driver : g_server.drivers) driver.reset();
  g_server.idle_errors.fill(0);
  g_server.minute = {};
  g_server.passes = 0;
  g_ulVtyListenNum = 0;
  g_ulVtyUserNum = 0;
  g_ulTelnetUserNum = 0;
  if (VTY_InitPortArray() != 0) return 1;
  open_listener(*g_pstVtyPortArray[0], 0);
  return 0;
}

uint32_t VTY_InitPortArray() {
  const auto make = [](size_t slot, uint32_t port, uint32_t kind) {
    auto* entry = static_cast<VTY_PORT_S*>(VOS_Malloc_X(kVtyMemPort, sizeof(VTY_PORT_S)));
    if (entry == nullptr) {
      if (slot == 0) {
        VOS_OutPrintf("\r\ng_pstVtyPortArray[0]:  Failed to allocate memory!");
      } else {
        VOS_OutPrintf("\r\ng_pstVtyPortArray[%d]:  Failed to allocate memory!",
                      static_cast<int32_t>(slot));
      }
      return false;
    }
    *entry = {port, -1, kind};
    g_pstVtyPortArray[slot] = entry;
    return true;
  };
  if (!make(0, kVtyTelnetPort, kVtyPortTelnet)) return 1;
  const size_t lines = LINE_GetAsyncLineNum();
  for (size_t i = 1; i <= lines && i < kVtyPortSlots; ++i) {
    if (!make(i, kVtyReversePortBase + i, kVtyPortReverseTelnet)) return 1;
  }
  for (size_t i = 1; i <= lines && lines + i < kVtyPortSlots; ++i) {
    if (!make(lines + i, kVtyRawPortBase + i, kVtyPortRaw)) return 1;
  }
  return 0;
}

int32_t VTY_CreateSocket(uint16_t port, int16_t type, bool bind) {
  const int32_t socket = SOCK_Socket(kAfInet, type, 0);
  if (socket < 0) return socket;
  const auto fail = [socket](int32_t result) {
    SOCK_Close(socket);
    return result;
  };
  const TaskId self = VOS_GetCurrentTaskID();
  if (self == kNoTask) {
    VOS_OutPrintf("\r\nChanging ASYN socket failed, application will be shutdown!!");
    return fail(-1);
  }
  SockAsyncRegistration registration{g_server.async_queue, kVtyUserWord, self};
  if (port == kNoAsyncPort) registration = {0, 0, self};
  SOCK_Ioctl(socket, kFioAsync, &registration);
  if (bind) {
    const SockAddrIn address = inet_address(0, swap16(port));
    const int32_t bound = SOCK_Bind(socket, &address, kSockAddrInLength);
    if (bound != 0) {
      VOS_OutPrintf("\r\nbind failed in VTY_CreateSocket!!");
      return fail(bound);
    }
  }
  const SockVpn vpn{1, kEveryVpn, {}};
  const int32_t on = 1;
  const SockKeepAlive keep_alive{kKeepAliveIdle, kKeepAliveCount};
  if (SOCK_SetSockOpt(socket, kSolSocket, kSoSendVpnId, &vpn, sizeof vpn) != 0 ||
      SOCK_SetSockOpt(socket, kSolSocket, kSoKeepAlive, &on, sizeof on) != 0 ||
      SOCK_SetSockOpt(socket, kSolSocket, kSoSetKeepAlive, &keep_alive, sizeof keep_alive) != 0) {
    return fail(-1);
  }
  return socket;
}

uint32_t VTY_DoTELAccept(const SOCK_ASYNMSG_S& message) {
  trace_accept("\r\n (0)VTY ACCEPT BEGIN ! ");
  // The peer's address is asked for apart: an accept that also fills it in gives the error of a
  // connection reset meanwhile and keeps the descriptor that it opened for it.
  const int32_t socket = SOCK_Accept(message.fd, nullptr, nullptr);
  // A pass may have taken the connection before its message was read.
  if (socket == kEInProgress || socket == kEWouldBlock) return 1;
  if (socket <= 0) {
    VOS_OutPrintf("\r\nAccepting on listenSocket[%d] failed in VTY_DoTELAccept!!",
                  static_cast<int32_t>(message.fd));
    VOS_OutPrintf("\r\nlSocket = %d  ", socket);
    return 1;
  }
  return take_connection(message.fd, socket);
}

namespace {

// A connection that the server lets go before its line has it: nothing is sent.
void drop_connection(int32_t socket, uint32_t port_kind) {
  SOCK_Close(socket);
  forget_client(socket);
  count_down_user(port_kind);
}

// A connection that waits for a line is no telnet user until it has one, so that the count of
// users stays within their limit: it counts among all connections only.
void drop_waiting_connection(int32_t socket) {
  SOCK_Close(socket);
  forget_client(socket);
  g_ulVtyUserNum.fetch_sub(1);
}

// Gives the connections that wait for a line the lines come free, oldest first, and lets go those
// whose clients have gone or whose wait is over. Lines come free in other tasks meanwhile: once one
// connection has found none, a line that comes free later in the pass is its own, and those behind
// it do not look.
void serve_line_waits() {
  auto& waits = g_server.line_waits;
  const VTY_PORT_S* telnet = g_pstVtyPortArray[0];  // port 23's entry comes first
  bool none_free = false;
  for (auto wait = waits.begin(); wait != waits.end();) {
    const size_t slot = VTY_FindClientSocket(wait->socket);
    const std::shared_ptr<VTYDRV> driver =
        slot < kVtyClientSlots ? g_server.drivers[slot] : nullptr;
    if (driver == nullptr) {
      wait = waits.erase(wait);
      continue;
    }
    uint32_t result = 1;
    if (telnet != nullptr && !connection_ended(*driver)) {
      result = kLineNoneFree;
      // Its session may count the users as soon as it starts: it is one of them by then.
      if (!none_free && !telnet_users_full()) {
        g_ulTelnetUserNum.fetch_add(1);
        result = VTY_InitTelDrv(*driver, *telnet, wait->peer_address, wait->socket);
        if (result != 0) g_ulTelnetUserNum.fetch_sub(1);
      }
      none_free = none_free || result == kLineNoneFree;
    }
    if (result == kLineNoneFree && vty_line_may_come_free() &&
        VOS_Tm_MsecSinceStart() - wait->since_ms < kVtyLineWaitMs) {
      ++wait;
      continue;
    }
    if (result == kLineNoneFree && wait->at_limit) refuse(wait->socket, kVtyAllUsed);
    if (result != 0) drop_waiting_connection(wait->socket);
    if (result == 0) trace_accept("\r\n (6)INITIALIZE VTYDRV OK ! ");
    wait = waits.erase(wait);
  }
}

// A connection that found no line while one may soon come free waits for it, unless its address
// may not: then it meets the full server's text.
void wait_for_line(VTYDRV& driver, int32_t socket, uint32_t peer_address, bool at_limit) {
  if (!address_may_wait_for_line(peer_address)) {
    refuse(socket, kVtyAllUsed);
    drop_waiting_connection(socket);
    return;
  }
  driver.lSocket = socket;
  driver.ulLineIndex = kLineCount;  // no line yet, and line 0 is not its line
  g_server.line_waits.push_back({socket, peer_address, VOS_Tm_MsecSinceStart(), at_limit});
}

// How the server meets a new connection: it refuses it, lets it wait for a line, or lets it go on
// to take one.
enum class Admission { kRefused, kWaitsAtLimit, kWaits, kTakesLine };

Admission admit(const VTY_PORT_S& port, int32_t socket) {
  // The connections that wait already take the lines come free first, and a line that comes free
  // after that is theirs too: while one waits, a new connection waits behind it.
  const bool telnet_kind = port.ulKind == kVtyPortTelnet;
  if (telnet_kind) serve_line_waits();
  const bool behind_waits = telnet_kind && !g_server.line_waits.empty();

  g_ulVtyUserNum.fetch_add(1);
  // The lines of clients that have just hung up are counted until their drivers go, but they do
  // not fill the server; nor do the connections that wait for a line. Only this task changes the
  // count of users, and a connection joins it only once it goes on to take a line, so that those
  // who read the count never see it past the limit for a connection that is let go or waits.
  const bool telnet_port = port.ulPort == kVtyTelnetPort;
  const bool full = telnet_port &&
                    static_cast<int64_t>(g_ulTelnetUserNum.load()) + 1 > g_ulMaxVtyUser.load() &&
                    telnet_users_full();
  if (full && !vty_line_may_come_free()) {
    refuse(socket, kVtyAllUsed);
    g_ulVtyUserNum.fetch_sub(1);
    SOCK_Close(socket);
    return Admission::kRefused;
  }
  if (full) return Admission::kWaitsAtLimit;
  if (behind_waits) return Admission::kWaits;
  if (telnet_port) g_ulTelnetUserNum.fetch_add(1);
  return Admission::kTakesLine;
}

uint32_t take_connection(int32_t listener, int32_t socket) {
  SockAddrIn peer{};
  int32_t length = kSockAddrInLength;
  if (SOCK_GetPeerName(socket, &peer, &length) != 0) {
    SOCK_Close(socket);
    return 1;
  }
  trace_accept("\r\n (1)SOCKET ACCEPT OK ! ");
  const size_t port_slot = VTY_FindListenPort(listener);
  if (port_slot >= kVtyPortSlots) {
    SOCK_Close(socket);
    return 1;
  }
  const VTY_PORT_S& port = *g_pstVtyPortArray[port_slot];
  trace_accept("\r\n (2)FIND LINE INDEX OK ! ");
  const Admission admission = admit(port, socket);
  if (admission == Admission::kRefused) return 0;
  const bool waits = admission != Admission::kTakesLine;
  trace_accept("\r\n (3)USER NUMBER LESS THAN 5 OK ! ");
  trace_accept("\r\n (4)ACCESS-LIST PASSED. OK ! ");

  const auto undo = [&] {
    if (waits) {
      drop_waiting_connection(socket);
    } else {
      drop_connection(socket, port.ulKind);
    }
  };
  const size_t client_slot = VTY_AddClientSocket(socket);
  if (!VOS_Assert_X(client_slot < kVtyClientSlots)) {
    undo();
    return 1;
  }
  std::shared_ptr<VTYDRV> driver = new_driver();
  if (driver == nullptr) {
    VOS_OutPrintf("\r\nFailed to allocate memory!");
    undo();
    return 1;
  }
  g_server.drivers[client_slot] = driver;
  g_server.read_shares[client_slot] = kVtyReadShare;
  trace_accept("\r\n (5)MALLOC VTYDRV OK ! ");

  set_connection_options(socket);

  const uint32_t peer_address = swap32(peer.sin_addr);
  if (waits) {
    wait_for_line(*driver, socket, peer_address, admission == Admission::kWaitsAtLimit);
    return 0;
  }
  const uint32_t initialised = VTY_InitTelDrv(*driver, port, peer_address, socket);
  if (initialised == kLineNoneFree && vty_line_may_come_free()) {
    g_ulTelnetUserNum.fetch_sub(1);  // it is no user while it waits
    wait_for_line(*driver, socket, peer_address, false);
    return 0;
  }
  if (initialised != 0) {
    undo();
    return initialised == 1 || initialised == kLineNoneFree ? 1 : 0;
  }
  trace_accept("\r\n (6)INITIALIZE VTYDRV OK ! ");
  return 0;
}

}  // namespace

uint32_t VTY_InitTelDrv(VTYDRV& driver, const VTY_PORT_S& port, uint32_t peer_address,
                        int32_t socket) {
  driver.lSocket = socket;
  // What other tasks read of the record is filled before a line publishes it, and its line index
  // as the line takes it, under the console mutex through which they find the record.
  const TaskId self = VOS_GetCurrentTaskID();
  driver.ulTaskID = self;
  driver.ulPortKind = port.ulKind;
  const std::string address = VOS_IpAddrToStr(peer_address);
  std::fill(std::begin(driver.szIPAddr), std::end(driver.szIPAddr), '\0');
  address.copy(driver.szIPAddr, kVtyIpAddrSize - 1);
  const std::shared_ptr<VTYDRV> owner = driver_of_socket(socket);
  const bool redirected = port.ulKind != kVtyPortTelnet;
  uint32_t index = kLineNoneFree;
  if (redirected) {
    index = LINE_GetRedirectLine(port.ulPort, owner);
    switch (index) {
      case kLineNotInteractive:
        refuse(socket, "\r\n The interface mode should be interactive!");
        return kLineNotInteractive;
      case kLineShellOn:
        refuse(socket, "\r\n The EXEC state should be disable!");
        return kLineNotInteractive;
      case kLineBusy:
        refuse(socket, kVtyAllUsed);
        return kLineBusy;
      default:
        break;
    }
  } else {
    index = LINE_GetFreeVtyLine(owner, 1);
    if (index < kLineNoneFree && !address_may_log_in(index, peer_address)) {
      LINE_ClearVtyDrv(index);
      refuse(socket, kVtyAllUsed);
      return kLineBusy;
    }
  }
  if (index >= kLineNoneFree) return redirected ? 1 : kLineNoneFree;
  // From here on the line holds the driver: every failure takes it back.
  const auto give_back = [&] {
    if (redirected) {
      LINE_ClearRedirectDrv(index);
    } else {
      LINE_ClearVtyDrv(index);
    }
    return 1;
  };
  if (self == kNoTask) {
    VOS_OutPrintf("\r\nGet task ID failed in VTY_InitDrv()!!");
    return give_back();
  }
  const Line* line = LINE_GetLine(index);
  if (line == nullptr) {
    VOS_OutPrintf("\r\nFinding lpLine failed in VTY_InitTelDrv!!");
    return give_back();
  }
  // The opening goes before the line starts its session, whose greeting would come between.
  if (port.ulKind != kVtyPortRaw) {
    DriverHooks hooks(driver);
    VTY_StartNegotiation(driver, hooks);
  }
  control_line(*line, redirected ? kLineCtlRedirectBegin : kLineCtlConnected);
  return 0;
}

uint32_t VTY_DoTELRead(const SOCK_ASYNMSG_S& message, uint32_t& bytes_read) {
  const std::optional<VtyReadEnd> end = read_client(message.fd, bytes_read);
  return end == VtyReadEnd::kShareSpent || end == VtyReadEnd::kReleased ? 0 : 1;
}

namespace {

std::optional<VtyReadEnd> read_client(int32_t socket, uint32_t& bytes_read) {
  const std::shared_ptr<VTYDRV> driver = LINE_FindVtyDrv(socket);
  if (driver == nullptr) return std::nullopt;
  if (line_of(*driver) == nullptr) {
    VOS_OutPrintf("\r\nFinding lpLine in VTY_DoTELRead failed!");
    return std::nullopt;
  }
  const size_t slot = VTY_FindClientSocket(socket);
  if (slot >= kVtyClientSlots) return std::nullopt;
  DriverHooks hooks(*driver);
  const VtyReadEnd end =
      vty_read_connection(*driver, hooks, g_server.read_shares[slot], bytes_read);
  if (end == VtyReadEnd::kShareSpent) g_server.more_waiting = true;
  if (end == VtyReadEnd::kEnded) end_connection(driver);
  return end;
}

// The close of a connection: the line's session is stopped, or the redirect released. A session
// that has not started yet misses the stop, but the next pass reads the end again and repeats it
// for as long as the line holds the connection.
uint32_t end_connection(const std::shared_ptr<VTYDRV>& driver) {
  const Line* line = line_of(*driver);
  if (line == nullptr) {
    VOS_OutPrintf("\r\nlpLine is NULL!!");
    return 1;
  }
  if (line->ulLineType == kLineVty) {
    control_line(*line, kLineCtlClosed);
  } else {
    VTY_IoCtl(handle_of(driver), kLineIoRelease, 0);
    control_line(*line, kLineCtlRedirectEnd);
  }
  wake_session(line->ulLineIndex, kVtySessionClosed);
  return 0;
}

}  // namespace

// A message names only a descriptor, which the next connection takes once the server has closed
// it, and a close may still wait in the queue by then. The stack marks the socket closed or ended
// in the same step as it posts either message, so one whose socket is still open was meant for a
// connection gone.
uint32_t VTY_DoTELClose(const SOCK_ASYNMSG_S& message) {
  if (VTY_FindClientSocket(message.fd) >= kVtyClientSlots) return 1;
  const std::shared_ptr<VTYDRV> driver = LINE_FindVtyDrv(message.fd);
  if (driver == nullptr) return 1;
  if (!connection_ended(*driver)) return 1;
  return end_connection(driver);
}

uint32_t VTY_FreeDrv(uintptr_t handle) {
  if (handle == 0) return 1;
  const auto* given = reinterpret_cast<const VTYDRV*>(handle);
  const size_t slot = VTY_FindClientSocket(given->lSocket);
  if (slot >= kVtyClientSlots || g_server.drivers[slot].get() != given) return 0;
  const std::shared_ptr<VTYDRV> driver = std::move(g_server.drivers[slot]);
  VTY_DelClientSocket(driver->lSocket);
  count_down_user(driver->ulPortKind);
  SOCK_Close(driver->lSocket);
  driver->lSocket = 0;
  return 0;
}

uint32_t VTY_Transmit(uintptr_t driver, const uint8_t* data, uint32_t length) {
  return driver == 0 ? kVtyTransFailed : VTY_Trans(driver, data, length);
}

uint32_t VTY_Trans(uintptr_t handle, const uint8_t* data, uint32_t length) {
  if (!VOS_Assert_X(handle != 0)) return kVtyTransFailed;
  if (length == 0) return kVtyTransDone;
  auto& driver = *reinterpret_cast<VTYDRV*>(handle);
  const TaskId self = VOS_GetCurrentTaskID();
  int32_t socket = driver.lSocket;
  int32_t copied = 0;
  if (self != driver.ulTaskID) {
    copied = SOCK_PassFd(driver.ulTaskID, self, socket, true);
    if (copied < 1) {
      VOS_OutPrintf("\r\nCopySocket failed in VTY_Trans!!");
      return kVtyTransFailed;
    }
    socket = copied;
  }
  const SocketCopy copy(copied);
  std::span<const uint8_t> rest(data, length);
  if (const std::optional<uint32_t> done = send_some(driver, socket, rest, false)) return *done;

  const Line* line = LINE_GetLine(driver.ulLineIndex);
  if (!VOS_Assert_X(line != nullptr)) return kVtyTransFailed;
  const std::shared_ptr<ExecSession> session = line_session(line->ulLineIndex);
  if (session == nullptr) return kVtyTransFailed;
  if (line_use(line->ulLineIndex) == kLineRedirected || session->ulTaskId.load() != self) {
    return kVtyTransDone;
  }
  return wait_to_send(driver, socket, rest, *line, *session);
}

uintptr_t VTY_IoCtl(uintptr_t handle, uint32_t code, uintptr_t argument) {
  if (handle == 0) {
    VOS_OutPrintf("\r\nThe given ulVtyDrv is error in VTY_IoCtl!!");
    return 1;
  }
  auto& driver = *reinterpret_cast<VTYDRV*>(handle);
  switch (code) {
    case kLineIoRelease: {
      // After the task has ended its hold is gone already: the last owner frees the record.
      const uint32_t queue = g_server.line_error_queue.load();
      if (queue == 0) return 0;
      // Lost, the release would hold the record and its connection until the task ends.
      if (VOS_Que_Write(queue, LineErrorMessage{kVtyLineErrorCode, handle, 0, 0},
                        kVosNoWait | kVosUrgent) != 0) {
        keep_release(handle);
      }
      VOS_Assert_X(VOS_Ev_Write(driver.ulTaskID, kVtyEventLineError) == 0);
      return 0;
    }
    case kLineIoPeerAddress:
      if (argument == 0) return 1;
      std::copy_n(driver.szIPAddr, kVtyIpAddrSize, reinterpret_cast<char*>(argument));
      return 0;
    default:
      VOS_Assert_X(false);
      return 1;
  }
}

size_t VTY_FindListenPort(int32_t socket) {
  for (size_t slot = 0; slot < kVtyPortSlots && g_pstVtyPortArray[slot] != nullptr; ++slot) {
    if (g_pstVtyPortArray[slot]->lListenSocket == socket) return slot;
  }
  return kVtyPortSlots;
}

size_t VTY_FindClientSocket(int32_t socket) {
  const auto found = std::ranges::find(g_server.client_sockets, socket);
  return socket < 0 ? kVtyClientSlots
                    : static_cast<size_t>(found - g_server.client_sockets.begin());
}

size_t VTY_AddClientSocket(int32_t socket) {
  const auto free_slot = std::ranges::find(g_server.client_sockets, -1);
  if (free_slot == g_server.client_sockets.end()) return kVtyClientSlots;
  *free_slot = socket;
  return static_cast<size_t>(free_slot - g_server.client_sockets.begin());
}

size_t VTY_DelClientSocket(int32_t socket) {
  const size_t slot = VTY_FindClientSocket(socket);
  if (slot < kVtyClientSlots) g_server.client_sockets[slot] = -1;
  return slot;
}

int32_t VTY_GetMaxListenSocket() {
  int32_t largest = 0;
  for (size_t slot = 0; slot < kVtyPortSlots && g_pstVtyPortArray[slot] != nullptr; ++slot) {
    largest = std::max(largest, g_pstVtyPortArray[slot]->lListenSocket);
  }
  return largest;
}

int32_t VTY_GetMaxClientSocket() {
  const uint32_t users = g_ulVtyUserNum.load();
  if (users == 0) {
    VOS_OutPrintf("\r\nThere are no user currently!");
    return -1;
  }
  int32_t largest = -1;
  for (size_t slot = 0; slot < users && slot < kVtyClientSlots; ++slot) {
    largest = std::max(largest, g_server.client_sockets[slot]);
  }
  return largest;
}

}  // namespace yrn
