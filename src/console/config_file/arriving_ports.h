// The ports whose saved settings are on their way back, and the lines that sessions type in their
// views meanwhile. From the moment a port with kept settings begins to arrive until the replay of
// its section has ended, a line typed in the port's view is refused with the busy text; a line
// running there when the arrival begins ends first. So what a session types into the port applies
// after the saved settings, never under them. Any task may call; one mutex of its own guards both.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yrn {

// How long an arrival lets a line already running in the port's view end first: a line that waits
// for its operator's answer to a question may hold on for longer.
inline constexpr uint32_t kTypedLineFinishMs = 5000;

// Marks the section's port as arriving; marks add up. Unless the caller runs in the
// configuration-file task, inside the global section or in a line typed in that view, it waits
// (bounded as above) for the lines running in the view to end.
void cfm_port_arriving(std::string_view section);
// Takes one mark back.
void cfm_port_arrived(std::string_view section);
// The hook's form of both: true marks, false takes back.
void cfm_mark_port_arriving(std::string_view section, bool arriving);

// A line typed in a session's view, for as long as it runs; refused when the view is that of an
// arriving port.
class CfmTypedLine {
 public:
  explicit CfmTypedLine(std::string_view view);
  CfmTypedLine(const CfmTypedLine&) = delete;
  CfmTypedLine& operator=(const CfmTypedLine&) = delete;
  ~CfmTypedLine();

  bool refused() const { return refused_; }
  std::string_view view() const { return view_; }
  // The line that this one runs inside, on the same thread; or null.
  const CfmTypedLine* outer() const { return outer_; }

 private:
  std::string view_;
  bool refused_ = false;
  const CfmTypedLine* outer_ = nullptr;
};

}  // namespace yrn
