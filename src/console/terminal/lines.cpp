// The line table and the operations through which a line's driver and the executive meet. The
// receive and control operations run in the driver's task, attach in the executive's, and the
// deferred calls of a physical line in the SOCK task. The console mutex guards what the header
// says; nothing here holds it across a transmit or a wait.

#include "console/terminal/lines.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "console/telnet/driver.h"
#include "console/terminal/session.h"
#include "console/terminal/session_access.h"
#include "console/vty/line_types.h"
#include "console/vty/server.h"
#include "os/kernel/assert.h"
#include "os/kernel/events.h"
#include "os/kernel/semaphores.h"
#include "os/kernel/service_tasks.h"
#include "os/kernel/timers.h"

namespace yrn {

constinit std::array<Line*, kLineCount> g_apstLine{};
constinit std::array<LineTypeRow, kLineTypes> g_astLineType{};
constinit std::atomic<uint32_t> g_ulMaxVtyUser{0};
constinit uint32_t g_ulLineCfgSem = 0;

namespace {

inline constexpr uint32_t kMaxVtyUsers = 5;
inline constexpr uint32_t kVtyWalkLimit = 16;
inline constexpr uint32_t kRedirectMax = 2048;
// The timer service refuses 0 ms: a deferred call that runs at once waits one.
inline constexpr uint32_t kDeferMs = 1;
inline constexpr uint32_t kLfByte = 10;
inline constexpr uint32_t kCrByte = 13;

inline constexpr const char* kStartFailed = "\r\n EXEC Session Initialize failed!\r\n";

struct VtyDriverOps {
  uint32_t (*transmit)(uintptr_t, const uint8_t*, uint32_t) = nullptr;
  uintptr_t (*ioctl)(uintptr_t, uint32_t, uintptr_t) = nullptr;
};
VtyDriverOps g_vty_ops;

constexpr LineOps kPhysicalOps{LINE_PhyReceive, LINE_PhyControl, LINE_PhyAttach, nullptr, nullptr};

// The transmits in flight through each line's driver, the holds that keep new ones from
// beginning, both under the console mutex, and the wake-up of a port's removal that waits for them
// to end. Each thread also counts its own, which it never waits for.
std::array<uint32_t, kLineCount> g_transmits_in_flight{};
std::array<uint32_t, kLineCount> g_driver_holds{};
thread_local std::array<uint32_t, kLineCount> t_own_transmits{};
std::condition_variable& transmit_ended() {
  static std::condition_variable ended;
  return ended;
}

bool others_in_flight(uint32_t index) {
  return g_transmits_in_flight[index] != t_own_transmits[index];
}

// A transmit's operation and handle, taken under the console mutex and counted in flight until it
// returns. The VTY driver's owner keeps its record alive meanwhile.
class TransmitInFlight {
 public:
  explicit TransmitInFlight(const Line& line) : index_(line.ulLineIndex) {
    const std::lock_guard lock(console_mutex());
    if (g_driver_holds[index_] != 0) return;  // the driver is going
    transmit_ = line.stOps.pfTransmit;
    if (transmit_ == nullptr) return;
    handle_ = line.ulDrvHandle;
    keep_ = line.pstVtyDrv;
    ++g_transmits_in_flight[index_];
    ++t_own_transmits[index_];
  }
  TransmitInFlight(const TransmitInFlight&) = delete;
  TransmitInFlight& operator=(const TransmitInFlight&) = delete;
  ~TransmitInFlight() {
    if (transmit_ == nullptr) return;
    const std::lock_guard lock(console_mutex());
    --t_own_transmits[index_];
    --g_transmits_in_flight[index_];
    transmit_ended().notify_all();
  }

  std::optional<uint32_t> send(const uint8_t* data, uint32_t length) const {
    if (transmit_ == nullptr) return std::nullopt;
    return transmit_(handle_, data, length);
  }

 private:
  uint32_t index_;
  uint32_t (*transmit_)(uintptr_t, const uint8_t*, uint32_t) = nullptr;
  uintptr_t handle_ = 0;
  std::shared_ptr<VTYDRV> keep_;
};

void set_defaults(Line& line, uint32_t type) {
  const bool vty = type == kLineVty;
  line.ulLineIndex = kLineCount;
  line.ulRelIndex = kLineCount;
  line.ulLockable = 1;
  line.ulPrivilege = type == kLineCon ? 3 : 0;
  line.ulLinkSignal = vty ? 0 : kLineCtlLinkDown;
  line.ulReserved5 = 30;
  line.ulLoginMode = vty ? kLoginPassword : kLoginNone;
  line.ulPasswordEncrypt = -1;
  line.ulHistorySize = 10;
  line.ulFlowControl = 202;
  line.ulDatabits = 216;
  line.ulParity = 207;
  line.ulStopbits = 210;
  line.ulSpeed = 9600;
  line.ulIdleMinutes = 10;
  line.ulIdleSeconds = 0;
  line.ulScreenLength = 24;
  line.usSavedScreenLength = 24;
  line.ulWidth = 80;
  line.ulSlot = line.ulCard = line.ulPort = line.ulSubport = -1;
  line.stOps = vty ? LineOps{LINE_VtyReceive, LINE_VtyControl, LINE_VtyAttach, g_vty_ops.transmit,
                             g_vty_ops.ioctl}
                   : kPhysicalOps;
}

Line* make_line(uint32_t type) {
  Line* line = new (std::nothrow) Line{};
  if (line != nullptr) line->ulLineType = type;
  return line;
}

// Hands the bytes to the session's ring and wakes its task.
void deliver_to_session(uint32_t line, const uint8_t* data, uint32_t length) {
  const std::shared_ptr<ExecSession> session = line_session(line);
  if (!session) return;
  const uint32_t stored = EXEC_PutInput(line, data, length);
  if (stored == 0) {
    VOS_Assert_X(VOS_Ev_Write(session->ulTaskId.load(), kExecEvInput) == 0);
  } else {
    VOS_Assert_X(stored == 2);
  }
}

// Schedules a deferred call in the SOCK task; false when no timer could be made.
bool defer(TimerCallback call, uintptr_t record, uint32_t& timer) {
  const TaskId sock = service_task_id(Service::kSock);
  if (sock == 0) return false;
  return VOS_Timer_Create(sock, sock_timer_queue(), kDeferMs, call, record, timer, 0) == 0;
}

}  // namespace

std::mutex& console_mutex() {
  static std::mutex mutex;
  return mutex;
}

uint32_t LINE_Init() {
  g_astLineType = {};
  g_apstLine = {};
  exec_open_sessions();
  LINE_InitTypeVector();
  if (LINE_CreatePhyLines(kLineCon, 1) != 0 || LINE_CreatePhyLines(kLineTty, kLineTtyCount) != 0 ||
      LINE_CreatePhyLines(kLineAux, 1) != 0 || LINE_CreateVtyLines(kLineVtyCount) != 0) {
    return 1;
  }
  LINE_BuildTable();
  VOS_Assert_X(VOS_Sm_Create(nullptr, 1, 0, 2, g_ulLineCfgSem) == 0);
  g_ulMaxVtyUser = kMaxVtyUsers;
  return 0;
}

void LINE_Free() {
  for (LineTypeRow& row : g_astLineType) {
    for (Line* line = row.first; line != nullptr;) {
      Line* next = line->pstNext;
      delete[] line->pszPending;
      delete line;
      line = next;
    }
    row = {};
  }
  g_apstLine = {};
  if (g_ulLineCfgSem != 0) VOS_Sm_Delete(std::exchange(g_ulLineCfgSem, 0));
}

uint32_t LINE_CreatePhyLines(uint32_t type, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    Line* line = make_line(type);
    if (line == nullptr) return 1;
    if (LINE_InitRecord(line, type) != 0 || LINE_AddToTypeList(line) != 0) {
      delete line;
      return 1;
    }
  }
  return 0;
}

uint32_t LINE_CreateVtyLines(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    Line* line = make_line(kLineVty);
    if (line == nullptr) return 1;
    std::snprintf(line->szLineName, sizeof line->szLineName, "vty%u", i);
    if (LINE_InitRecord(line, kLineVty) != 0 || LINE_AddToTypeList(line) != 0) {
      delete line;
      return 1;
    }
    line->ulPresent = 1;
  }
  return 0;
}

uint32_t LINE_InitRecord(Line* line, uint32_t type) {
  if (line == nullptr || type >= kLineTypes) return 1;
  set_defaults(*line, type);
  return 0;
}

uint32_t LINE_AddToTypeList(Line* line) {
  if (line == nullptr || line->ulLineType >= kLineTypes) return 1;
  LineTypeRow& row = g_astLineType[line->ulLineType];
  if (row.first == nullptr) {
    row.first = line;
  } else {
    row.last->pstNext = line;
  }
  row.last = line;
  line->ulRelIndex = row.count++;
  return 0;
}

void LINE_BuildTable() {
  uint32_t index = 0;
  for (uint32_t kind = kLineCon; kind <= kLineVty; ++kind) {
    const LineTypeRow& row = g_astLineType[kind];
    if (row.count > 0) LINE_RegisterType(kind, row.count - 1);
    for (Line* line = row.first; line != nullptr; line = line->pstNext) {
      if (!VOS_Assert_X(index < kLineCount)) break;
      line->ulLineIndex = index;
      g_apstLine[index++] = line;
    }
  }
}

Line* LINE_GetLine(uint32_t index) { return index < kLineCount ? g_apstLine[index] : nullptr; }

uint32_t LINE_GetAuxIndex() {
  const Line* aux = g_astLineType[kLineAux].first;
  return aux != nullptr ? aux->ulLineIndex : 0xFFFFFFFF;
}

uint32_t LINE_GetAsyncLineNum() {
  return g_astLineType[kLineTty].count + g_astLineType[kLineAux].count;
}

uint32_t LINE_IsPending(const Line* line) {
  return line != nullptr && line->ulReserved3 != line->ulReserved1 ? 1 : 0;
}

namespace {
constexpr uint32_t kSecondsPerMinute = 60;
}  // namespace

uint32_t LINE_IdleSeconds(const Line& line) {
  // Only read here: the record itself is not const.
  auto& record = const_cast<Line&>(line);
  return std::atomic_ref(record.ulIdleMinutes).load(std::memory_order_relaxed) * kSecondsPerMinute +
         std::atomic_ref(record.ulIdleSeconds).load(std::memory_order_relaxed);
}

void LINE_SetIdle(Line& line, uint32_t minutes, uint32_t seconds) {
  std::atomic_ref(line.ulIdleMinutes).store(minutes, std::memory_order_relaxed);
  std::atomic_ref(line.ulIdleSeconds).store(seconds, std::memory_order_relaxed);
}

uint32_t line_setting(const Line& line, uint32_t Line::*field) {
  // Only read here: the record itself is not const.
  return std::atomic_ref(const_cast<Line&>(line).*field).load(std::memory_order_relaxed);
}

void set_line_setting(Line& line, uint32_t Line::*field, uint32_t value) {
  std::atomic_ref(line.*field).store(value, std::memory_order_relaxed);
}

void LINE_SetVtyDriverOps(uint32_t (*transmit)(uintptr_t, const uint8_t*, uint32_t),
                          uintptr_t (*ioctl)(uintptr_t, uint32_t, uintptr_t)) {
  g_vty_ops = {transmit, ioctl};
  for (Line* line = g_astLineType[kLineVty].first; line != nullptr; line = line->pstNext) {
    line->stOps.pfTransmit = transmit;
    line->stOps.pfIoctl = ioctl;
  }
}

uint32_t LINE_GetFreeVtyLine(std::shared_ptr<VTYDRV> driver, uint32_t protocol) {
  const LineTypeRow& row = g_astLineType[kLineVty];
  const uint32_t limit = std::min(kVtyWalkLimit, row.count);
  const std::lock_guard lock(console_mutex());
  for (const bool exact : {true, false}) {
    Line* line = row.first;
    for (uint32_t i = 0; i < limit && line != nullptr; ++i, line = line->pstNext) {
      const uint32_t wanted = exact ? protocol : 0;
      if (line->ulDrvHandle != 0 || line_setting(*line, &Line::ulProtocolInbound) != wanted) {
        continue;
      }
      driver->ulLineIndex = line->ulLineIndex;
      line->ulDrvHandle = reinterpret_cast<uintptr_t>(driver.get());
      line->pstVtyDrv = std::move(driver);
      return line->ulLineIndex;
    }
  }
  return kLineNoneFree;
}

uint32_t LINE_GetRedirectLine(uint32_t port, std::shared_ptr<VTYDRV> driver) {
  uint32_t number = port;
  if (port >= 2001 && port <= 2999) number = port - 2001;
  if (port >= 4001 && port <= 4999) number = port - 4001;
  const uint64_t index = uint64_t{g_astLineType[kLineCon].count} + number;
  Line* line = index < kLineCount ? LINE_GetLine(static_cast<uint32_t>(index)) : nullptr;
  if (line == nullptr) return kLineNoneFree;
  const std::lock_guard lock(console_mutex());
  if (line->ulLineUse != kLineFree) return kLineBusy;
  if (line_setting(*line, &Line::ulAsyncMode) != 2) return kLineNotInteractive;
  if (line_setting(*line, &Line::ulShellDisable) != 1) return kLineShellOn;
  driver->ulLineIndex = line->ulLineIndex;
  line->ulRedirectDrv = reinterpret_cast<uintptr_t>(driver.get());
  line->pstRedirectVtyDrv = std::move(driver);
  return line->ulLineIndex;
}

void LINE_ClearVtyDrv(uint32_t line) {
  Line* record = LINE_GetLine(line);
  if (record == nullptr) return;
  std::shared_ptr<VTYDRV> released;  // freed outside the mutex
  const std::lock_guard lock(console_mutex());
  record->ulDrvHandle = 0;
  released = std::move(record->pstVtyDrv);
}

void LINE_ClearRedirectDrv(uint32_t line) {
  Line* record = LINE_GetLine(line);
  if (record == nullptr) return;
  std::shared_ptr<VTYDRV> released;
  const std::lock_guard lock(console_mutex());
  record->ulRedirectDrv = 0;
  released = std::move(record->pstRedirectVtyDrv);
}

std::shared_ptr<VTYDRV> LINE_FindVtyDrv(int32_t socket) {
  const std::lock_guard lock(console_mutex());
  uint32_t walked = 0;
  const uint32_t vty_count = g_astLineType[kLineVty].count;
  for (Line* line = g_astLineType[kLineVty].first; line != nullptr && walked < vty_count;
       line = line->pstNext, ++walked) {
    if (line->pstVtyDrv && line->pstVtyDrv->lSocket == socket) return line->pstVtyDrv;
  }
  for (const uint32_t type : {kLineTty, kLineAux}) {
    for (Line* line = g_astLineType[type].first; line != nullptr; line = line->pstNext) {
      if (line->pstRedirectVtyDrv && line->pstRedirectVtyDrv->lSocket == socket) {
        return line->pstRedirectVtyDrv;
      }
    }
  }
  return nullptr;
}

std::shared_ptr<ExecSession> line_session(uint32_t line) {
  const Line* record = LINE_GetLine(line);
  if (record == nullptr) return nullptr;
  const std::lock_guard lock(console_mutex());
  return record->pstSession;
}

std::shared_ptr<VTYDRV> line_vty_driver(uint32_t line) {
  const Line* record = LINE_GetLine(line);
  if (record == nullptr) return nullptr;
  const std::lock_guard lock(console_mutex());
  return record->pstVtyDrv;
}

std::shared_ptr<VTYDRV> line_redirect_driver(uint32_t line) {
  const Line* record = LINE_GetLine(line);
  if (record == nullptr) return nullptr;
  const std::lock_guard lock(console_mutex());
  return record->pstRedirectVtyDrv;
}

uint32_t line_use(uint32_t line) {
  const Line* record = LINE_GetLine(line);
  if (record == nullptr) return kLineFree;
  const std::lock_guard lock(console_mutex());
  return record->ulLineUse;
}

uint32_t line_transmit(uint32_t line, const uint8_t* data, uint32_t length) {
  const Line* record = LINE_GetLine(line);
  if (record == nullptr) return kLineTransmitFailed;
  const TransmitInFlight transmit(*record);
  return transmit.send(data, length).value_or(kLineTransmitFailed);
}

uint32_t line_transmit_text(uint32_t line, const char* text) {
  const Line* record = LINE_GetLine(line);
  if (record == nullptr) return 1;
  const TransmitInFlight transmit(*record);
  return transmit
      .send(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text)))
      .value_or(1);
}

std::unique_lock<std::mutex> lock_line_driver(const Line& line) {
  std::unique_lock lock(console_mutex());
  // A removal holds a quiet LineDriverHold; an absent line has no transmit through which one
  // could begin, and the one in flight from which its driver reported the port gone keeps copies.
  VOS_Assert_X(line_setting(line, &Line::ulPresent) == 0 || g_driver_holds[line.ulLineIndex] != 0);
  return lock;
}

LineDriverHold::LineDriverHold(const Line& line) : index_(line.ulLineIndex) {
  std::unique_lock lock(console_mutex());
  ++g_driver_holds[index_];
  quiet_ = transmit_ended().wait_for(lock, std::chrono::milliseconds(kLineDriverWaitMs),
                                     [this] { return !others_in_flight(index_); });
}

LineDriverHold::~LineDriverHold() {
  const std::lock_guard lock(console_mutex());
  --g_driver_holds[index_];
}

void set_line_transmit(Line& line, uint32_t (*transmit)(uintptr_t, const uint8_t*, uint32_t)) {
  const std::lock_guard lock(console_mutex());
  line.stOps.pfTransmit = transmit;
}

std::string line_name(const Line& line) {
  const std::lock_guard lock(console_mutex());
  return {line.szLineName, strnlen(line.szLineName, sizeof line.szLineName)};
}

void set_line_name(Line& line, const char* name) {
  const std::lock_guard lock(console_mutex());
  std::snprintf(line.szLineName, sizeof line.szLineName, "%s", name);
}

void line_can_take_more(uint32_t line) {
  if (line_use(line) == kLineRedirected) VTY_LineCanTakeMore();
}

void LINE_PhyReceive(uint32_t line, const uint8_t* data, uint32_t length) {
  Line* record = LINE_GetLine(line);
  if (record == nullptr || data == nullptr || length == 0) return;
  switch (line_use(line)) {
    case kLineFree: {
      if (line_setting(*record, &Line::ulShellDisable) != 0 ||
          (data[0] != kLfByte && data[0] != kCrByte)) {
        return;
      }
      auto* start = new (std::nothrow) LineDeferredStart{line, 0};
      if (start == nullptr) return;
      if (!defer(EXEC_StartTaskDeferred, reinterpret_cast<uintptr_t>(start), start->ulTimer)) {
        delete start;
      }
      return;
    }
    case kLineInSession:
      deliver_to_session(line, data, length);
      return;
    case kLineRedirected: {
      if (length > kRedirectMax) return;
      auto* bytes = new (std::nothrow) LineRedirectRecord{line, length, 0, {}};
      if (bytes == nullptr) return;
      std::memcpy(bytes->aucData, data, length);
      if (!defer(LINE_RedirectSend, reinterpret_cast<uintptr_t>(bytes), bytes->ulTimer)) {
        delete bytes;
      }
      return;
    }
    default:
      return;
  }
}

void LINE_PhyControl(uint32_t line, uint32_t code) {
  Line* record = LINE_GetLine(line);
  if (record == nullptr) return;
  switch (code) {
    case kLineCtlRedirectBegin:
    case kLineCtlRedirectEnd: {
      if (line_setting(*record, &Line::ulModem) != 0) return;
      std::shared_ptr<VTYDRV> released;
      const std::lock_guard lock(console_mutex());
      if (code == kLineCtlRedirectBegin) {
        record->ulLineUse = kLineRedirected;
      } else {
        record->ulLineUse = kLineFree;
        record->ulRedirectDrv = 0;
        released = std::move(record->pstRedirectVtyDrv);
      }
      return;
    }
    case kLineCtlAsyncTwo:
      set_line_setting(*record, &Line::ulAsyncMode, 2);
      return;
    case kLineCtlAsyncOne:
      set_line_setting(*record, &Line::ulAsyncMode, 1);
      return;
    case kLineCtlAsyncThree:
      set_line_setting(*record, &Line::ulAsyncMode, 3);
      return;
    case kLineCtlLinkUp:
    case kLineCtlLinkDown:
      record->ulLinkSignal = code;
      return;
    default:
      return;
  }
}

namespace {

// Attach and detach of either kind of line; the session released by a detach is freed outside the
// mutex.
void attach_session(Line& record, uint32_t code, uintptr_t argument) {
  std::shared_ptr<ExecSession> released;
  const std::lock_guard lock(console_mutex());
  if (code == kLineDetach) {
    record.ulLineUse = kLineFree;
    released = std::move(record.pstSession);
  } else {
    auto* session = reinterpret_cast<ExecSession*>(argument);
    record.ulLineUse = kLineInSession;
    record.pstSession = session != nullptr ? session->shared_from_this() : nullptr;
  }
}

}  // namespace

void LINE_PhyAttach(uint32_t line, uint32_t code, uintptr_t argument) {
  Line* record = LINE_GetLine(line);
  if (record == nullptr || (code != kLineDetach && code != kLineAttach)) return;
  attach_session(*record, code, argument);
}

void LINE_VtyReceive(uint32_t line, const uint8_t* data, uint32_t length) {
  if (line_use(line) != kLineInSession) return;
  deliver_to_session(line, data, length);
}

void LINE_VtyControl(uint32_t line, uint32_t code) {
  Line* record = LINE_GetLine(line);
  if (record == nullptr) return;
  if (code == kLineCtlConnected) {
    if (line_setting(*record, &Line::ulShellDisable) == 0) {
      // A start that fails lets the connection go with a text, so that it is not left silent.
      if (EXEC_Control(line, kExecStart) != 0) {
        line_transmit_text(line, kStartFailed);
        LINE_VtyAttach(line, kLineDetach, 0);
      }
      return;
    }
    // The line has no session yet, so the refusal goes through its own transmit.
    line_transmit_text(line, EXEC_GetText(line, &g_astExecSessionMsg[kRowConnectionRefused]));
    LINE_VtyAttach(line, kLineDetach, 0);
  } else if (code == kLineCtlClosed) {
    EXEC_Control(line, kExecStopCode);
  }
}

void LINE_VtyAttach(uint32_t line, uint32_t code, uintptr_t argument) {
  Line* record = LINE_GetLine(line);
  if (record == nullptr) return;
  if (code == kLineAttach) {
    attach_session(*record, code, argument);
    return;
  }
  if (code == kLinePeerAddress) {
    const std::shared_ptr<VTYDRV> driver = line_vty_driver(line);
    if (driver && record->stOps.pfIoctl != nullptr) {
      record->stOps.pfIoctl(reinterpret_cast<uintptr_t>(driver.get()), kLineIoPeerAddress,
                            argument);
    }
    return;
  }
  if (code != kLineDetach) return;
  // The record's port kind is read, and the line let go of it, before the release, on which the
  // VTY server may free its own hold at once.
  std::shared_ptr<ExecSession> session;
  std::shared_ptr<VTYDRV> driver;
  uintptr_t handle = 0;
  {
    const std::lock_guard lock(console_mutex());
    record->ulLineUse = kLineFree;
    session = std::move(record->pstSession);
    handle = record->ulDrvHandle;
    driver = record->pstVtyDrv;
    if (!driver || driver->ulPortKind != 3) {
      record->ulDrvHandle = 0;
      record->pstVtyDrv.reset();
    }
  }
  if (handle != 0 && record->stOps.pfIoctl != nullptr) {
    record->stOps.pfIoctl(handle, kLineIoRelease, 0);
  }
}

void EXEC_StartTaskDeferred(uintptr_t argument) {
  std::unique_ptr<LineDeferredStart> start(reinterpret_cast<LineDeferredStart*>(argument));
  VOS_Timer_Delete(start->ulTimer);
  Line* record = LINE_GetLine(start->ulLineIndex);
  if (record == nullptr) return;
  {
    // The line is claimed before its task exists, so a second CR cannot ask for a second start.
    const std::lock_guard lock(console_mutex());
    if (record->ulLineUse != kLineFree) return;
    record->ulLineUse = kLineInSession;
  }
  if (EXEC_CreateTask(start->ulLineIndex) != 0) {
    const std::lock_guard lock(console_mutex());
    if (!record->pstSession) record->ulLineUse = kLineFree;
  }
}

void LINE_RedirectSend(uintptr_t argument) {
  std::unique_ptr<LineRedirectRecord> bytes(reinterpret_cast<LineRedirectRecord*>(argument));
  VOS_Timer_Delete(bytes->ulTimer);
  Line* record = LINE_GetLine(bytes->ulLineIndex);
  if (record == nullptr) return;
  std::shared_ptr<VTYDRV> driver;
  uintptr_t handle = 0;
  {
    const std::lock_guard lock(console_mutex());
    if (record->ulLineUse != kLineRedirected) return;
    driver = record->pstRedirectVtyDrv;
    handle = record->ulRedirectDrv;
  }
  if (handle == 0 || g_vty_ops.transmit == nullptr) return;
  VOS_Assert_X(g_vty_ops.transmit(handle, bytes->aucData, bytes->ulLength) == 0);
}

}  // namespace yrn
