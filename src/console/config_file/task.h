// The configuration-file module's start: its initialisation, which registers the section types,
// and its task, which replays the saved configuration on pseudo-terminal 999 and then the
// sections that other tasks post. Nothing in the library's own start-up calls them; the console's
// starter does, after the command line's tables and views exist, and its stop ends the task.

#pragma once

#include <cstdint>
#include <string_view>

#include "console/cli/term_state.h"
#include "console/config_file/sections.h"

namespace yrn {

// The section types in the order of the configuration text: name and view type.
struct CfmSectionTypeRow {
  std::string_view name;
  std::string_view view_name;
};
inline constexpr CfmSectionTypeRow kCfmSectionTypes[] = {
    {"system", "system"},
    {"e1 ", "e1 "},
    {"atm", "atm"},
    {"pos", "pos"},
    {"gigabitethernet", "gigabitethernet"},
    {"ethernet", "ethernet"},
    {"serial", "serial"},
    {"async", "async"},
    {"dialer", "dialer"},
    {"bri", "bri"},
    {"virtual-template", "virtual-template"},
    {"virtual-ethernet", "virtual-ethernet"},
    {"groupE", "groupE"},
    {"aux", "aux"},
    {"tunnel", "tunnel"},
    {"null", "null"},
    {"loopback", "loopback"},
    {"user-interface", "user-interface"},
    {"post-system", "system"},
};

inline constexpr std::string_view kPostSystem = "post-system";

// Empties the section-type registry, registers the types, makes "post-system", clears the
// recovery checks and sets state 9 with no replay owner. 0.
uint32_t CFM_Init();
// Makes the sections that the view instances of the start-up tree lack now that their types
// exist, live (state 2).
void cfm_create_base_sections();

inline constexpr uint32_t kCfmQueueLength = 2000;
inline constexpr uint32_t kCfmReplayLineMax = 256;  // a longer saved line is not run

// Runs a line on a terminal's command-line state, as typed.
void cfm_run_line(CliTermState& state, std::string_view line);

// The task's body. It runs on the given pseudo-terminal state and returns when its queue cannot
// be read or it is asked to end.
uint32_t CFM_TaskEntry();

// Starts the task on the command-line state of terminal 999, which stays the caller's: 0, or 1
// when it runs already or cannot be made.
uint32_t cfm_start_task(CliTermState& terminal);
// Asks the task to end and waits until its thread has left. Nothing when it does not run.
void cfm_stop_task();
// Writes a replay request into the task's queue without waiting: 0 once written, kQueFull while the
// queue is full, another result while the task takes no requests (not started, or stopping). A
// request written is served, or failed at the task's end, through its completion.
uint32_t cfm_write_request(uint32_t kind, CfmPostRecord* record);
// Whether the calling thread is the task's.
bool cfm_in_task();

}  // namespace yrn
