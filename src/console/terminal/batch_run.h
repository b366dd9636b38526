// A line on which a command list runs with paging off, as the diagnostic display does: while it
// runs, usBatchRun is 1, ulScreenLength is 0 and usSavedScreenLength keeps the length configured.
// The list runs in the line's own session; a save or a configuring command of another task reads
// or sets the configured length meanwhile. The three fields change together under a mutex of their
// own, held for no wait, so that no reader sees the temporary 0 as the configured length.

#pragma once

#include <cstdint>

#include "console/terminal/lines.h"

namespace yrn {

// Keeps the configured length and turns paging off; a line already in a run stays as it is.
void begin_batch_run(Line& line);
// Gives the line its configured length back and ends the run; nothing outside a run.
void end_batch_run(Line& line);
bool in_batch_run(const Line& line);

// The length that the configuration holds: the kept one during a run.
uint32_t configured_screen_length(const Line& line);
// Sets it; during a run it is kept for the run's end, which gives it to the line.
void set_configured_screen_length(Line& line, uint32_t length);

}  // namespace yrn
