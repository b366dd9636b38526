// An open file of the encrypted-file layer. A handle belongs to one thread at a time.

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/keys/user_key.h"
#include "files/tables/file_ops.h"

namespace yrn {

// The identity of a key that the key callback supplied: the key service does not know it.
inline constexpr uint32_t kFsmNoIdentity = UINT32_MAX;

constexpr FsmUserKey callers_key(const FsmKey& key) {
  return {kFsmNoIdentity, kFsmNoIdentity, kFsmNoIdentity, key};
}

struct FsmFileContext {
  uint32_t position = 0;        // in the plaintext; never beyond its length
  uint32_t ciphertext_end = 0;  // where the tail lies; of a plain file, the host size
  uint32_t plaintext_length = 0;
  bool append = false;
  bool encrypted = false;
  bool modified = false;
  FsmUserKey key = callers_key({});
  FsmUserKey newest_key = callers_key({});
};

struct FsmFileHandle;

// What a mapping keeps of its file: null once the file is closed.
using FsmFileLink = std::shared_ptr<FsmFileHandle*>;

struct FsmFileHandle {
  explicit FsmFileHandle(const FsmFileOps& table) : ops(table) {}
  FsmFileHandle(const FsmFileHandle&) = delete;
  FsmFileHandle& operator=(const FsmFileHandle&) = delete;
  // Closes the host file, if that is still open, wipes the keys, and lets its mappings know.
  ~FsmFileHandle();

  const FsmFileOps& ops;
  HostFile host;
  std::string host_path;
  FsmOpenMode mode;
  FsmFileContext context;
  const FsmFileLink link = std::make_shared<FsmFileHandle*>(this);
};

using FsmFilePtr = std::unique_ptr<FsmFileHandle>;

// Opens a host path as it stands, with a fresh context.
int32_t FSM_Tool_CreateFileHandle(const FsmFileOps& ops, const std::string& host_path,
                                  const FsmOpenMode& mode, FsmFilePtr& file);

// Gives the result of the host's close.
int32_t FSM_Tool_DestroyFileHandle(FsmFilePtr file);

// kFsmBadPosition when the position lies beyond the plaintext.
int32_t FSM_Tool_FileHandleIsValid(const FsmFileHandle& file);

}  // namespace yrn
