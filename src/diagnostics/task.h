// The DIAG task. Its start-up switches the log and the statistics on and reads the settings file;
// it then runs pings and traceroutes, one at a time.

#pragma once

#include <yrn/diagnostics.h>

#include <cstdint>

namespace yrn {

enum class DiagnoseType : uint8_t { kPing = 1, kTraceroute = 2 };

// What the exported calls post to the task.
struct DiagnoseRequest {
  DiagnoseType type;
  uint32_t address;  // in host order
  uint32_t size;     // of a ping
  DiagnoseResultCallback callback;
};

void Diagnose_TaskEntry();
void Diagnose_TaskEntryExit();

}  // namespace yrn
