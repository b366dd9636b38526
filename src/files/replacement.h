// Rewrites a whole file without ever putting its content at risk: the new form is built in a
// temporary file beside it, which takes its place only once it is complete and on the disk.

#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/bytes.h"
#include "files/handle.h"

namespace yrn {

// How the name of such a temporary file begins.
inline constexpr std::string_view kFsmTemporaryPrefix = ".fsm-";

// Calls `fill` with an empty file of the same kind, to be written with FSM_WriteFile: encrypted
// under `key`, or plain.
//
// On success `file` is open on the new content with the access it had; its context has the new key
// and lengths and keeps its position and flags. On failure, be it the one that `fill` gives, both
// `file` and the stored bytes are as they were.
int32_t replace_content(FsmFileHandle& file, const FsmUserKey& key,
                        const std::function<int32_t(FsmFileHandle& copy)>& fill);

// Gives the file at a plain path exactly `content`, encrypted or plain as its place asks, making it
// if it is missing. A file that was there keeps what it held unless the whole of `content` reached
// the disk; one that was not is not left behind.
int32_t FSM_ReplaceFile(const FsmFileOps& ops, const char* path, ByteView content);

}  // namespace yrn
