// The process-wide state of the encrypted-file layer, under one lock. The lock is a leaf: it is
// never held across a log line, a callback, a file call or an HTTP request.

#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "files/keys/user_key.h"

namespace yrn {

// The longest path, plain or stored, that the layer handles.
inline constexpr size_t kFsmMaxPath = 511;

// Which key a file's content gets.
inline constexpr int32_t kFsmLayerKey = -1;
inline constexpr int32_t kFsmNoEncryption = 0;

struct FsmKeyParam {
  int32_t flag = kFsmLayerKey;  // any value but the two above selects `key`
  FsmKey key{};
};

// Fills `param` for the plain path and gives 0, or gives another value to ask for the layer's key.
using FileKeyCallback = int32_t (*)(const char* path, FsmKeyParam* param);

// Gives the place in `path` from which names are enciphered, or null to let the work path decide.
using JudgePathCallback = const char* (*)(const char* path, uint32_t length);

// Who asks the gateway for keys, and where.
struct FsmGateway {
  uint32_t ipv4 = 0;  // host order
  uint16_t port = 0;
  uint16_t usUserID = 0;
  uint16_t usSessionID = 0;
  std::string aucUserAccount;
  std::string aucTerminalID;
  std::string aucGatewayAddr;
};

struct FsmFileState {
  bool initialised = false;
  std::string work_path;  // the root of the secure folders; ends in '/'
  std::string sandbox_name;

  FsmKey aucSteadyKey{};
  bool ulOnlineFlag = false;
  bool ulSteadyKeySet = false;

  // The last key that the gateway gave.
  FsmKey aucUserKey{};
  uint32_t ulKeyIndex = 0;
  uint32_t ulKeyCycle = 0;
  uint32_t ulkeyCenter = 0;
  uint32_t ulExpireTime = 0;
  uint32_t ulApproachTime = 0;

  FileKeyCallback key_callback = nullptr;
  JudgePathCallback judge_path_callback = nullptr;

  FsmGateway gateway;
  std::string gateway_ca_file;
};

// Holds the lock while it lives. `LockedFsmState()->field` reads or writes one field.
class LockedFsmState {
 public:
  LockedFsmState();

  FsmFileState& operator*() const { return state_; }
  FsmFileState* operator->() const { return &state_; }

 private:
  std::scoped_lock<std::mutex> lock_;
  FsmFileState& state_;
};

}  // namespace yrn
