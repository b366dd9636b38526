// The table through which the layer lists host directories. A failed host call is logged and gives
// kFsmHostFailed.

#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "host/listing.h"

namespace yrn {

// A link is a file, wherever it points.
enum class FsmEntryType : uint32_t { kFolder, kFile };

struct FsmDirEntry {
  std::array<char, 512> name{};
  FsmEntryType type = FsmEntryType::kFolder;
};

struct FsmDirContext {
  bool names_enciphered = false;
};

// Dropping a handle closes its directory.
struct FsmDirHandle {
  host::Listing directory;
  FsmDirContext context;
};

using FsmDirPtr = std::unique_ptr<FsmDirHandle>;

struct FsmDirOps {
  int32_t (*open)(const char* path, FsmDirHandle& handle);
  // Lists "." and ".." too. Gives kFsmEnd after the last entry.
  int32_t (*read)(FsmDirHandle& handle, FsmDirEntry& entry);
  int32_t (*close)(FsmDirHandle& handle);
};

const FsmDirOps& FSM_GetDirOps();

// Opens a host path as it stands.
int32_t FSM_Tool_CreateDirHandle(const FsmDirOps& ops, const char* host_path, FsmDirPtr& handle);
int32_t FSM_Tool_DestroyDirHandle(const FsmDirOps& ops, FsmDirPtr handle);

}  // namespace yrn
