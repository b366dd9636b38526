// The terminal lines: the console port, the asynchronous ports, the auxiliary port and the virtual
// terminals that carry telnet connections, one record each in a fixed table by absolute index:
// CON 0 (index 0), TTY 0 to 31 (1 to 32), AUX 0 (33), VTY 0 to 14 (34 to 48).
//
// LINE_Init fills the table once; nothing at start-up calls it, so outside the console's own
// starter the table stays empty and every look-up finds no line. A line's session and its driver
// records are owned by shared pointers that are set and cleared under the console mutex, which
// also guards ulLineUse, ulDrvHandle, ulRedirectDrv, the transmit operation and the name. A reader
// copies the pointer under the mutex and uses the copy outside it; the mutex is never held across a
// prompt, a transmit or an event wait (a port's removal waits on it, let go, for the transmits in
// flight to end). The settings that other tasks read are read and set whole; the other
// fields belong to the configuration handlers and to the line's session.

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace yrn {

struct ExecSession;  // the executive's state of an active line
struct VTYDRV;       // the VTY server's record of one connection

inline constexpr uint32_t kLineCount = 49;
// The configuration file's pseudo-terminal: a terminal number that has no line record.
inline constexpr uint32_t kCfgFileTerminal = 999;

inline constexpr uint32_t kMemLine = 0x1400230;

enum LineType : uint32_t { kLineCon = 0, kLineTty = 1, kLineAux = 2, kLineVty = 3 };
inline constexpr uint32_t kLineTypes = 4;

// Absolute indices of the standard table.
inline constexpr uint32_t kLineTtyCount = 32;
inline constexpr uint32_t kLineVtyCount = 15;
inline constexpr uint32_t kLineFirstVty = 34;

// ulLineUse.
inline constexpr uint32_t kLineFree = 0;
inline constexpr uint32_t kLineInSession = 1;
inline constexpr uint32_t kLineRedirected = 2;

// ulLoginMode.
inline constexpr uint32_t kLoginNone = 0;
inline constexpr uint32_t kLoginPassword = 1;
inline constexpr uint32_t kLoginAaa = 2;

// Answers of LINE_GetFreeVtyLine and LINE_GetRedirectLine.
inline constexpr uint32_t kLineNoneFree = 1024;
inline constexpr uint32_t kLineNotInteractive = 1025;
inline constexpr uint32_t kLineBusy = 1026;
inline constexpr uint32_t kLineShellOn = 1027;

// Codes of the control operation.
inline constexpr uint32_t kLineCtlRedirectBegin = 4;
inline constexpr uint32_t kLineCtlRedirectEnd = 5;
inline constexpr uint32_t kLineCtlAsyncTwo = 7;
inline constexpr uint32_t kLineCtlAsyncOne = 8;
inline constexpr uint32_t kLineCtlAsyncThree = 10;
inline constexpr uint32_t kLineCtlLinkUp = 11;
inline constexpr uint32_t kLineCtlLinkDown = 12;
inline constexpr uint32_t kLineCtlConnected = 2;  // VTY: a telnet connection was bound
inline constexpr uint32_t kLineCtlClosed = 3;     // VTY: the connection closed

// Codes of the attach operation.
inline constexpr uint32_t kLineDetach = 0;
inline constexpr uint32_t kLineAttach = 1;       // the argument is the ExecSession*
inline constexpr uint32_t kLinePeerAddress = 6;  // the argument is a char[20] for the text

// Codes of the ioctl operation.
inline constexpr uint32_t kLineIoRelease = 0;      // the VTY server releases the connection
inline constexpr uint32_t kLineIoPeerAddress = 1;  // the argument is a char[20]
inline constexpr uint32_t kLineIoRegister = 200;   // a port driver takes the line record

// Transmit results.
inline constexpr uint32_t kLineSent = 0;
inline constexpr uint32_t kLineTransmitBusy = 1;
inline constexpr uint32_t kLineTransmitFailed = 2;

inline constexpr size_t kLinePeerAddrSize = 20;

// How a line's driver and the executive meet. A driver handle is the VTY server's record of the
// connection (a VTYDRV*) or the handle of a port's interface driver.
struct LineOps {
  void (*pfReceive)(uint32_t line, const uint8_t* data, uint32_t length);
  void (*pfControl)(uint32_t line, uint32_t code);
  void (*pfAttach)(uint32_t line, uint32_t code, uintptr_t argument);
  uint32_t (*pfTransmit)(uintptr_t driver, const uint8_t* data, uint32_t length);
  uintptr_t (*pfIoctl)(uintptr_t driver, uint32_t code, uintptr_t argument);
};

struct Line {
  uint32_t ulLineIndex;
  char szLineName[16];
  char szAutoCommand[256];  // run when a session starts
  char szSpare[256];
  uint32_t ulLockable;  // read and set whole, as the other settings of line_setting
  uint32_t ulLineType;  // LineType
  uint32_t ulRelIndex;  // within the type, from 0
  uint32_t ulPrivilege;
  uint32_t ulLinkSignal;
  uint32_t ulAsyncMode;
  uint32_t ulReserved1;
  uint32_t ulReserved2;
  uint32_t ulReserved3;
  uint32_t ulShellDisable;
  uint32_t ulModem;
  uint32_t ulReserved4;
  uint32_t ulReserved5;
  uint32_t ulViaModem;
  uint16_t usReserved;
  uint32_t ulLineUse;  // kLineFree, kLineInSession, kLineRedirected; under the console mutex
  uint32_t ulLoginMode;
  char szPassword[17];
  int32_t ulPasswordEncrypt;  // -1 unset, 0 simple, 7 cipher
  uintptr_t ulRedirectDrv;    // under the console mutex
  uintptr_t ulDrvHandle;      // under the console mutex
  uint32_t ulIfIndex;
  uint32_t ulHistorySize;
  uint32_t ulFlowControl;
  uint32_t ulDatabits;
  uint32_t ulParity;
  uint32_t ulStopbits;
  uint32_t ulSpeed;
  uint32_t ulIdleMinutes;  // set and read through LINE_IdleSeconds and LINE_SetIdle
  uint32_t ulIdleSeconds;
  uint32_t ulScreenLength;  // 0 does not page; read and set whole through line_setting
  uint32_t ulWidth;
  std::shared_ptr<ExecSession> pstSession;  // under the console mutex
  uint16_t usBatchRun;
  uint16_t usSavedScreenLength;
  uint32_t ulProtocolInbound;
  LineOps stOps;
  uint32_t ulOpsReserved;
  uint32_t ulPresent;
  int32_t ulSlot;
  int32_t ulCard;
  int32_t ulPort;
  int32_t ulSubport;
  uint32_t ulPendingSize;
  char* pszPending;
  uint32_t ulRedirect;
  Line* pstNext;  // of the same type
  // The owners of the records that ulDrvHandle and ulRedirectDrv name on a VTY line and on a
  // redirected line; under the console mutex.
  std::shared_ptr<VTYDRV> pstVtyDrv;
  std::shared_ptr<VTYDRV> pstRedirectVtyDrv;
};

// One row per line type: its lines are linked through pstNext in creation order.
struct LineTypeRow {
  Line* first;
  uint32_t count;
  Line* last;
};

// By absolute index; null where no line was made.
extern std::array<Line*, kLineCount> g_apstLine;
extern std::array<LineTypeRow, kLineTypes> g_astLineType;
extern std::atomic<uint32_t> g_ulMaxVtyUser;
extern uint32_t g_ulLineCfgSem;

// Guards the session and driver owners of every line, ulLineUse, ulDrvHandle and ulRedirectDrv.
// Taken inside no other lock of the console and held across no wait.
std::mutex& console_mutex();

// 0, or 1 when a record could not be made (the lines made so far stay). Runs once, before any
// session or driver.
uint32_t LINE_Init();
// Frees the table again; every session must have ended and every driver let go.
void LINE_Free();

uint32_t LINE_CreatePhyLines(uint32_t type, uint32_t count);
uint32_t LINE_CreateVtyLines(uint32_t count);
uint32_t LINE_InitRecord(Line* line, uint32_t type);
uint32_t LINE_AddToTypeList(Line* line);
void LINE_BuildTable();

// Null for an index of kLineCount or more, 999 among them, and for an empty slot.
Line* LINE_GetLine(uint32_t index);
uint32_t LINE_GetAuxIndex();      // 0xFFFFFFFF without an AUX line
uint32_t LINE_GetAsyncLineNum();  // TTY and AUX lines
uint32_t LINE_IsPending(const Line* line);
// The line's idle limit in seconds, 0 for none. A configuring command sets it while the line's
// session and the VTY task read it, so each half is read and written whole.
uint32_t LINE_IdleSeconds(const Line& line);
void LINE_SetIdle(Line& line, uint32_t minutes, uint32_t seconds);
// A setting that a configuring command or a port's removal writes while the line's session, its
// driver or the VTY task read it: the lock switch, the login mode, the shell switch, the privilege,
// the inbound protocol, the history size, the screen length, the modem, the port's mode and its
// presence. Each is read and set whole.
uint32_t line_setting(const Line& line, uint32_t Line::*field);
void set_line_setting(Line& line, uint32_t Line::*field, uint32_t value);

// The VTY server's transmit and ioctl, which every VTY line carries; the lines made before the
// call get them too.
void LINE_SetVtyDriverOps(uint32_t (*transmit)(uintptr_t, const uint8_t*, uint32_t),
                          uintptr_t (*ioctl)(uintptr_t, uint32_t, uintptr_t));

// Binds a new telnet connection to the first free VTY line for the protocol: its absolute index,
// or kLineNoneFree.
uint32_t LINE_GetFreeVtyLine(std::shared_ptr<VTYDRV> driver, uint32_t protocol);
// Binds a reverse-telnet or raw connection to the TTY line of its port: its absolute index, or
// kLineNoneFree, kLineNotInteractive, kLineBusy, kLineShellOn.
// With both, the driver takes the line's index as the line takes the driver, under the console
// mutex; the rest of what other tasks read of the driver is filled before.
uint32_t LINE_GetRedirectLine(uint32_t port, std::shared_ptr<VTYDRV> driver);
// Lets a line go of its driver again after a failed start (ulDrvHandle or ulRedirectDrv).
void LINE_ClearVtyDrv(uint32_t line);
void LINE_ClearRedirectDrv(uint32_t line);
// The driver whose connection has this descriptor: VTY lines first, then redirected lines.
std::shared_ptr<VTYDRV> LINE_FindVtyDrv(int32_t socket);

// Copies of the owners, taken under the console mutex; null without one.
std::shared_ptr<ExecSession> line_session(uint32_t line);
std::shared_ptr<VTYDRV> line_vty_driver(uint32_t line);
std::shared_ptr<VTYDRV> line_redirect_driver(uint32_t line);
uint32_t line_use(uint32_t line);  // kLineFree for a missing line

// Sends through the line's own transmit operation and driver handle, both read under the console
// mutex. The line counts the transmit in flight until it returns, so that a port's removal waits
// for it: kLineTransmitFailed without a line or transmit, else the transmit's answer.
uint32_t line_transmit(uint32_t line, const uint8_t* data, uint32_t length);
// Sends a text through the line's own transmit, for the texts that a line without session gets:
// 0, or 1 without line or transmit, else the transmit's answer.
uint32_t line_transmit_text(uint32_t line, const char* text);
// The console mutex, under which a port's insertion, removal and discard change the line's
// driver; it waits for nothing. A removal or discard first holds a quiet LineDriverHold, so that
// no transmit through the old driver is in flight but the calling thread's own (a driver that
// reports its port gone from inside its transmit) and none begins. An insertion changes an absent
// line, which has no transmit operation through which one could begin: one still in flight from
// inside which the old driver reported its port gone runs on the operation and handle that it
// copied at its start, and the insertion does not wait for it, holding the line-settings semaphore.
std::unique_lock<std::mutex> lock_line_driver(const Line& line);

// While it lives, no transmit through the line's driver begins (one that tries fails), and it
// waits, the console mutex let go, at most kLineDriverWaitMs for those in flight to end. A port's
// removal holds it before it takes the line-settings semaphore, so that a driver that does not
// come back from its transmit holds no other task; the removal is then refused.
inline constexpr uint32_t kLineDriverWaitMs = 1500;
class LineDriverHold {
 public:
  explicit LineDriverHold(const Line& line);
  LineDriverHold(const LineDriverHold&) = delete;
  LineDriverHold& operator=(const LineDriverHold&) = delete;
  ~LineDriverHold();
  // Whether every transmit in flight ended within the bound.
  bool quiet() const { return quiet_; }

 private:
  uint32_t index_;
  bool quiet_ = false;
};

// Sets the line's transmit operation under the console mutex: a port's driver calls it from its
// register ioctl while sessions of the line's earlier insertion may still read the operation.
void set_line_transmit(Line& line, uint32_t (*transmit)(uintptr_t, const uint8_t*, uint32_t));
// The line's name, read under the console mutex, which a port's insertion and removal write it
// under.
std::string line_name(const Line& line);
void set_line_name(Line& line, const char* name);

// A port's driver that answered a transmit busy tells the line so once it can take more: a
// redirect's connection whose bytes wait for the line is read again at once.
void line_can_take_more(uint32_t line);

// The operations of the lines.
void LINE_PhyReceive(uint32_t line, const uint8_t* data, uint32_t length);
void LINE_PhyControl(uint32_t line, uint32_t code);
void LINE_PhyAttach(uint32_t line, uint32_t code, uintptr_t argument);
void LINE_VtyReceive(uint32_t line, const uint8_t* data, uint32_t length);
void LINE_VtyControl(uint32_t line, uint32_t code);
void LINE_VtyAttach(uint32_t line, uint32_t code, uintptr_t argument);

// The deferred calls of a physical line's receive, run by one-shot timers of the SOCK task. Each
// deletes its own timer.
struct LineDeferredStart {
  uint32_t ulLineIndex;
  uint32_t ulTimer;
};
struct LineRedirectRecord {
  uint32_t ulLineIndex;
  uint32_t ulLength;
  uint32_t ulTimer;
  uint8_t aucData[2048];
};
void EXEC_StartTaskDeferred(uintptr_t record);
void LINE_RedirectSend(uintptr_t record);

}  // namespace yrn
