// The results of the encrypted-file layer. The FSM_ functions return them; the yrn_ calls keep
// them for yrn_errno.

#pragma once

#include <cstdint>

namespace yrn {

inline constexpr int32_t kFsmOk = 0;
inline constexpr int32_t kFsmEnd = 2;  // of a file or a listing; bytes may have come with it
inline constexpr int32_t kFsmCloseFailed = -1;
inline constexpr int32_t kFsmNoTail = -3;
inline constexpr int32_t kFsmWrongKey = -4;
inline constexpr int32_t kFsmNoMemory = -5;
inline constexpr int32_t kFsmBadArgument = -7;
inline constexpr int32_t kFsmBadPosition = -9;
inline constexpr int32_t kFsmInconsistent = -10;  // the stored blocks and lengths disagree
inline constexpr int32_t kFsmBadLength = -11;
inline constexpr int32_t kFsmBadName = -12;
inline constexpr int32_t kFsmNoCipher = -13;
inline constexpr int32_t kFsmEncryptSetupFailed = -14;
inline constexpr int32_t kFsmEncryptFailed = -15;
inline constexpr int32_t kFsmDecryptSetupFailed = -16;
inline constexpr int32_t kFsmDecryptFailed = -17;
inline constexpr int32_t kFsmNoSteadyKey = -19;
inline constexpr int32_t kFsmTooManyFolders = -22;
inline constexpr int32_t kFsmKeyServiceFailed = -25;
inline constexpr int32_t kFsmUnknownFolderType = -26;
inline constexpr int32_t kFsmNotInitialised = -28;
inline constexpr int32_t kFsmHostFailed = -1000;

// What the settings calls give when they refuse.
inline constexpr int32_t kFsmRefused = 1;

}  // namespace yrn
