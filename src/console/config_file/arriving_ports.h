// The ports whose saved settings are on their way back, and the lines that sessions type in their
// views meanwhile. From the moment a port with kept settings begins to arrive until the replay of
// its section has ended, a line typed in the port's view is refused with the busy text; a line
// running there when the arrival begins ends first. A line that waits for its terminal, to take a
// write or to answer, is not waited for: if the arrival begins meanwhile, the rest of the line is
// refused. So what a session types into the port applies after the saved settings, never under
// them. Any task may call; one mutex of its own guards both.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yrn {

// How long an arrival lets a line already running in the port's view end first, and how long a
// line refused in the middle waits for that arrival to end before it goes on to its end. A line
// that waits for its terminal does not count as running meanwhile.
inline constexpr uint32_t kTypedLineFinishMs = 5000;

// Marks the section's port as arriving; marks add up. Unless the caller runs in the
// configuration-file task, inside the global section or in a line typed in that view, it waits
// (bounded as above) for the lines running in the view to end.
void cfm_port_arriving(std::string_view section);
// Takes one mark back.
void cfm_port_arrived(std::string_view section);
// The hook's form of both: true marks, false takes back.
void cfm_mark_port_arriving(std::string_view section, bool arriving);

enum class CfmLineCut {
  kRuns,     // no typed line on the thread was refused in the middle
  kJustCut,  // one was, and this is the first ask since: say so once, then wait for the arrival
  kCut,      // the thread's writes of the line go no further
};

// A line typed in a session's view, for as long as it runs; refused when the view is that of an
// arriving port.
class CfmTypedLine {
 public:
  explicit CfmTypedLine(std::string_view view);
  CfmTypedLine(const CfmTypedLine&) = delete;
  CfmTypedLine& operator=(const CfmTypedLine&) = delete;
  ~CfmTypedLine();

  // Refused at its start, or in the middle when its view began to arrive while it waited for its
  // terminal.
  bool refused() const { return refused_; }
  std::string_view view() const { return view_; }
  // The line that this one runs inside, on the same thread; or null.
  const CfmTypedLine* outer() const { return outer_; }

 private:
  friend class CfmTerminalWait;
  friend CfmLineCut cfm_typed_line_cut();
  friend void cfm_wait_for_cutting_arrivals();

  std::string view_;
  bool refused_ = false;
  bool away_ = false;  // not counted while its thread waits for the terminal
  bool cut_ = false;   // refused in the middle
  bool cut_told_ = false;
  CfmTypedLine* outer_ = nullptr;
};

// A wait of the calling thread for its terminal: to take a write, or for its reader's answer. While
// the outermost one lasts, the typed lines of the thread do not count as running in their views;
// at its end, a line whose view began to arrive meanwhile is refused from there on.
class CfmTerminalWait {
 public:
  CfmTerminalWait();
  CfmTerminalWait(const CfmTerminalWait&) = delete;
  CfmTerminalWait& operator=(const CfmTerminalWait&) = delete;
  ~CfmTerminalWait();
};

// What became of the calling thread's typed lines; a kJustCut is answered once.
CfmLineCut cfm_typed_line_cut();
// Waits, at most kTypedLineFinishMs, until the arrivals that refused the calling thread's lines in
// the middle have ended, so that what the rest of the line still does lands after them.
void cfm_wait_for_cutting_arrivals();

}  // namespace yrn
