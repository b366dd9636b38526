// The CSWM task, the one thread that moves bytes between the gateway and the tunnel manager.

#pragma once

namespace yrn {

void CSWM_TaskEntry();
void CSWM_TaskEntryExit();

// Opens the wake channel and allows connections. The task's start does this.
bool CSWM_Init();

// One pass: waits for work, for a second at most, then serves, deletes and resumes connections.
void CSWM_Poll();

}  // namespace yrn
