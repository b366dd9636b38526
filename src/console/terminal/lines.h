// The terminal lines: the console port, the asynchronous ports, the auxiliary port and the virtual
// terminals that carry telnet connections, one record each in a fixed table by absolute index:
// CON 0 (index 0), TTY 0 to 31 (1 to 32), AUX 0 (33), VTY 0 to 14 (34 to 48).
//
// Nothing creates the records yet, so the table is empty and every look-up finds no line. The
// records are not locked: a line's session and its driver are the only ones that write them, and
// the table itself is filled once, before any session runs.

#pragma once

#include <array>
#include <cstdint>

namespace yrn {

struct ExecSession;  // the executive's state of an active line

inline constexpr uint32_t kLineCount = 49;
// The configuration file's pseudo-terminal: a terminal number that has no line record.
inline constexpr uint32_t kCfgFileTerminal = 999;

inline constexpr uint32_t kMemLine = 0x1400230;

enum LineType : uint32_t { kLineCon = 0, kLineTty = 1, kLineAux = 2, kLineVty = 3 };

// How a line's driver and the executive meet. A driver handle is the VTY server's record of the
// connection or the handle of a port's interface driver.
struct LineOps {
  void (*pfReceive)(uint32_t line, const uint8_t* data, uint32_t length);
  void (*pfControl)(uint32_t line, uint32_t code);
  // The argument is the session to attach (code 1) or the buffer for the peer's address (code 6).
  void (*pfAttach)(uint32_t line, uint32_t code, uintptr_t argument);
  uint32_t (*pfTransmit)(uintptr_t driver, const uint8_t* data, uint32_t length);  // 0, 1 busy, 2
  uint32_t (*pfIoctl)(uintptr_t driver, uint32_t code, uintptr_t argument);
};

struct Line {
  uint32_t ulLineIndex;
  char szLineName[16];
  char szAutoCommand[256];  // run when a session starts
  char szSpare[256];
  uint32_t ulLockable;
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
  uint32_t ulLineUse;  // 0 free, 1 a session is attached, 2 redirected
  uint32_t ulLoginMode;
  char szPassword[17];
  int32_t ulPasswordEncrypt;  // -1 unset, 0 simple, 7 cipher
  uintptr_t ulRedirectDrv;
  uintptr_t ulDrvHandle;
  uint32_t ulIfIndex;
  uint32_t ulHistorySize;
  uint32_t ulFlowControl;
  uint32_t ulDatabits;
  uint32_t ulParity;
  uint32_t ulStopbits;
  uint32_t ulSpeed;
  uint32_t ulIdleMinutes;
  uint32_t ulIdleSeconds;
  uint32_t ulScreenLength;  // 0 does not page
  uint32_t ulWidth;
  ExecSession* pstSession;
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
};

// By absolute index; null where no line was made.
extern std::array<Line*, kLineCount> g_apstLine;

// Null for an index of kLineCount or more, 999 among them, and for an empty slot.
Line* LINE_GetLine(uint32_t index);

}  // namespace yrn
