// Rewrites a whole file without ever putting its content at risk: the new form is built in a
// temporary file beside it, which takes its place only once it is complete and on the disk.

#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "files/handle.h"

namespace yrn {

// How the name of such a temporary file begins.
inline constexpr std::string_view kFsmTemporaryPrefix = ".fsm-";

// Calls `fill` with an empty encrypted file under `key`, to be written with FSM_WriteFile.
//
// On success `file` is open on the new content with the access it had; its context has the new key
// and lengths and keeps its position and flags. On failure, be it the one that `fill` gives, both
// `file` and the stored bytes are as they were.
int32_t replace_content(FsmFileHandle& file, const FsmUserKey& key,
                        const std::function<int32_t(FsmFileHandle& copy)>& fill);

}  // namespace yrn
