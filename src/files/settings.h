// Starting the encrypted-file layer and giving it its keys. Call YRN_API_FileEncInitEnv, then
// YRN_API_SetSteadyKey, then, for keys from the gateway, YRN_API_SetFileEncMode.
//
// The calls give 0 or kFsmRefused unless they say otherwise; all but the first three refuse until
// the layer is started.

#pragma once

#include <atomic>
#include <cstdint>

#include "files/results.h"
#include "files/state.h"

namespace yrn {

// Starts the layer, offline and without a key; everything below the work path is then secure.
// Needs a ready environment. Starts the HTTP client, and gives that one's code if it fails.
int32_t YRN_API_FileEncInitEnv(const char* work_path);

// Forgets every setting and key, and ends the HTTP client.
void YRN_API_FileEncCleanEnv();

// Moves a host directory aside, to its name with "_" and the time in seconds appended.
int32_t YRN_API_FileCleanDir(const char* path);

// Derives the key for names and for offline content, and returns to offline mode. While a tunnel
// exists the user name must be the tunnel's. A null argument gives kFsmBadLength.
int32_t YRN_API_SetSteadyKey(const char* user_name, const char* terminal_id);

struct FsmGatewayInfo {
  uint32_t ipv4;  // host order
  uint16_t port;
  uint16_t user_id;
  uint16_t session_id;
};

// Mode 0 is offline. Any other blocks until the gateway has given a first key; if it does not, the
// gateway's data, the user and the terminal are forgotten.
int32_t YRN_API_SetFileEncMode(uint32_t mode, const FsmGatewayInfo* gateway);

// Null removes a callback.
int32_t YRN_API_SetFileKeyCallBack(FileKeyCallback callback);
int32_t YRN_API_SetJudgePathCallBack(JudgePathCallback callback);

// Writes the host path of a plain path. Also gives the mapping's codes, and kFsmBadLength for an
// output that is too small.
int32_t YRN_API_GetEncFilePath(const char* path, char* output, uint32_t size);

// When set, YRN_API_SetSteadyKey takes the terminal from the tunnel too and goes online. No tunnel
// sets it.
inline std::atomic<bool> g_ulOnlineKeyFlag{false};

}  // namespace yrn
