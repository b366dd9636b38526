// The two tables through which the layer reaches the content of host files: one over the C
// library's streams, one over descriptors. A failed host call is logged and gives kFsmHostFailed.

#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/bytes.h"

namespace yrn {

// Offsets are signed 32-bit numbers, so no host file may be longer.
inline constexpr uint32_t kFsmMaxHostSize = INT32_MAX;

// The stream table reads the text; the descriptor table reads the two arguments of open().
struct FsmOpenMode {
  std::string text{};
  int32_t flags = 0;
  uint32_t permissions = 0;
};

struct HostFile {
  std::FILE* stream = nullptr;  // only in the stream table
  int descriptor = -1;
};

struct FsmFileOps {
  // Refuses a directory.
  int32_t (*open)(const char* path, const FsmOpenMode& mode, HostFile& file);
  // Leaves the file closed even when it gives kFsmCloseFailed. Closing twice does nothing.
  int32_t (*close)(HostFile& file);
  // Widens a mode for an encrypted file, whose blocks are read before they are written.
  void (*trans_mode)(FsmOpenMode& mode);
  // Opens a file that was opened for appending anew, so that it can be written anywhere.
  int32_t (*trans_append)(const char* path, const FsmOpenMode& mode, HostFile& file);
  int32_t (*tell)(HostFile& file, uint32_t& position);
  // The origin is SEEK_SET, SEEK_CUR or SEEK_END; any other gives kFsmBadLength.
  int32_t (*seek)(HostFile& file, int32_t origin, int32_t offset);
  // Succeeds only when every byte has reached the host.
  int32_t (*write)(HostFile& file, ByteView data);
  // Gives kFsmEnd when the file ends before the buffer is full.
  int32_t (*read)(HostFile& file, MutableBytes buffer, uint32_t& count);
  // The stream, or the address of the descriptor.
  void* (*get_handle)(HostFile& file);
  int32_t (*get_size)(HostFile& file, uint32_t& size);
  int32_t (*change_size)(HostFile& file, uint32_t size);
  // Whether the mode starts the file afresh, so that removing it loses nothing.
  bool (*is_create_mode)(const FsmOpenMode& mode);
  bool (*is_append_mode)(const FsmOpenMode& mode);
  // The mode with the same access that neither creates, truncates nor appends.
  FsmOpenMode (*reopen_mode)(const FsmOpenMode& mode);
};

const FsmFileOps& FSM_GetLibcFileOps();
const FsmFileOps& FSM_GetPosixFileOps();

}  // namespace yrn
