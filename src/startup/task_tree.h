// The tree of tasks through which the library starts: ROOT creates ZEPR, ZEPR creates ZEPI, and
// ZEPI creates and starts the service tasks. The first three end when they have done so.

#pragma once

namespace yrn {

// Runs in the task ROOT. Whatever happens, the start-up state becomes failed or ready in the end.
void ZANTO_Root();

// Gives the library's memory back to the host, unless a service task's thread is left. The locks
// stay, since application threads may still come by.
void ZEP_FreeCommonResource();

}  // namespace yrn
