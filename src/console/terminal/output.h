// Text for a terminal user. EXEC_OutString writes to the terminal of a line through the line's
// transmit operation; display output goes through EXEC_OutStringToLog, which writes to the
// terminal when the line has a session and to the debug sink otherwise. The console never writes to
// the host's standard streams. Any task may call; the console mutex is taken only to copy the
// session and driver, never across a transmit.

#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "console/terminal/paging.h"
#include "console/terminal/text_tables.h"

namespace yrn {

struct ExecSession;

inline constexpr uint32_t kExecOutFailed = 2;  // the transmit failed, or Ctrl-C cut the output
inline constexpr size_t kExecChunk = 1000;

// 0 written or nothing to do, which is the answer for a line without session; 1 the line is
// missing, absent or has no transmit; kExecOutFailed.
uint32_t EXEC_OutString(uint32_t line, std::string_view text);

// Display output: 0.
uint32_t EXEC_OutStringToLog(uint32_t line, std::string_view text);

// How many writes so far were made by a thread that held the global section, which no write may:
// it may wait for the client. Counted in debug builds only; 0 where NDEBUG is set.
uint32_t exec_writes_in_global_section();

// A session's own write waits for its client as long as the line's idle limit. While a thread
// holds something that other terminals' tasks wait for, and keeps one of these alive with it, what
// the thread writes with EXEC_OutString waits in the thread's own list, answered 0, and goes out
// in its order once the last of them has gone, the hold let go first.
class HeldTerminalWrites {
 public:
  HeldTerminalWrites();
  HeldTerminalWrites(const HeldTerminalWrites&) = delete;
  HeldTerminalWrites& operator=(const HeldTerminalWrites&) = delete;
  ~HeldTerminalWrites();
};
// Whether the calling thread's writes are held now.
bool exec_terminal_writes_held();

// In the session's own task, after it waited for its terminal: true when the line it runs, typed
// in a port's view, was refused meanwhile because the port began to arrive. The first time, the
// busy text is written and the task waits for the arrival to end; the line's output goes no
// further, as EXEC_OutString answers kExecOutFailed for it too.
bool exec_typed_line_cut(uint32_t line);

// Sends and clears the session's output buffer: 0, or 1 with nothing to send, without a usable
// line or transmit, or when a VTY transmit was busy (the buffer is cleared then too).
uint32_t EXEC_FlushOutput(ExecSession& session);
// Drops what the output buffer holds, wiping it: an echoed line may hold a password.
void exec_discard_output(ExecSession& session);
// Appends to the output buffer, sending it first when the text would not fit. In a prompt that
// shows nothing typed the text is dropped instead.
void exec_buffer_output(ExecSession& session, std::string_view text);

// 0 written, or the console line has no transmit; 1 no present console line or a failed transmit.
uint32_t EXEC_OutStringToConsole(std::string_view text);
// 0 for length 0 or a transmit result other than busy; 1 for a missing or absent line or busy.
uint32_t EXEC_Transmit(uint32_t line, const uint8_t* data, uint32_t length);

// The row's text in the line's language, written as the calls named write it: their result, or 0
// when the row has no text.
uint32_t EXEC_OutText(uint32_t line, const ExecMsgRow* row);
uint32_t EXEC_OutTextToLog(uint32_t line, const ExecMsgRow* row, uint32_t ignored = 0);
uint32_t EXEC_OutTextMore(uint32_t line, const ExecMsgRow* row, uint32_t& lines,
                          uint32_t& screen_length);
uint32_t EXEC_OutTextFilter(uint32_t line, const ExecMsgRow* row, uint32_t& screen_length,
                            std::string_view pattern, uint32_t& filter_kind,
                            std::span<char, kExecMoreTextSize> more_text, uint32_t& more_kind,
                            std::string_view stop_text);
uint32_t EXEC_OutTextFilterRaw(uint32_t line, const ExecMsgRow* row, uint32_t& screen_length,
                               std::string_view pattern, uint32_t& filter_kind,
                               std::span<char, kExecMoreTextSize> more_text, uint32_t& more_kind);
uint32_t EXEC_OutTextToConsole(const ExecMsgRow* row);

// Progress dots: a text written to each registered line every 500 ms by a SOCK-task timer.
inline constexpr uint32_t kExecDotRows = 15;
void EXEC_DotStart(uint32_t line, uint32_t new_line, const char* text);
void EXEC_DotStop(uint32_t line);
void EXEC_DotTimerTick(uintptr_t unused = 0);
// Writes `count` backspaces and the text: its length, or 0 for null or a count of 11 or more.
uint32_t EXEC_OutBackspaced(uint32_t line, uint32_t count, const char* text);
// One step of a spinner: 1 every third call.
uint32_t EXEC_Spin(uint32_t line);

// A queue of output text blocks, each written in order and freed.
inline constexpr uint32_t kMemTextBlock = 0x1410233;
inline constexpr uint32_t kExecDefaultBlock = 2040;
struct ExecTextBlock {
  ExecTextBlock* next;
  char text[1];  // the text area follows
};
struct ExecTextQueue {
  ExecTextBlock* first = nullptr;
  ExecTextBlock* last = nullptr;
  uint32_t count = 0;
};
char* EXEC_QueueAllocBlock(ExecTextQueue& queue, uint32_t size);
char* EXEC_QueueAllocText(ExecTextQueue& queue, uint32_t size);
char* EXEC_QueueAllocDefault(ExecTextQueue& queue);
// 0 and a new block of the default size (used = 0), or 1.
uint32_t EXEC_QueueNewBuffer(ExecTextQueue& queue, uint32_t& used, char*& text);
uint32_t EXEC_QueueFreeFirst(ExecTextQueue& queue);
// 1 when the output was stopped; every block is freed in either case.
uint32_t EXEC_QueueOutFilter(uint32_t line, ExecTextQueue& queue, uint32_t& screen_length,
                             std::string_view pattern, uint32_t& filter_kind,
                             std::span<char, kExecMoreTextSize> more_text, uint32_t& more_kind,
                             std::string_view stop_text);
uint32_t EXEC_QueueOutLog(uint32_t line, ExecTextQueue& queue);

}  // namespace yrn
