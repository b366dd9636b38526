// Where a plain path is stored and whether its content is enciphered. The application's callbacks
// run in the calling thread.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/sandbox.h"
#include "files/state.h"

namespace yrn {

enum class FsmFolderType : int32_t {
  kShared = -1,  // has an online key of its own kind; no path maps to it
  kOnline = 0,
  kOffline = 1,
  kUnsecured = 2,
};

// What follows the work path and any further slashes; nothing for a path outside it. A path that
// reaches the work path only through "..", ".", or doubled slashes needs secure_spelling first.
std::optional<std::string_view> FSM_Tool_GetSecureSubPath(std::string_view path);
std::optional<std::string_view> FSM_Tool_PickFolderType(std::string_view path, FsmFolderType& type);

// A path that lies in a secure folder however it is spelt, spelt as FSM_Tool_GetSecureSubPath
// reads it: doubled slashes, "." and ".." folded as they stand, without looking at the disk. Any
// other path as it is.
std::string secure_spelling(std::string_view path);

// The part of a path whose names are enciphered: the judge-path callback's answer, which leaves
// `type` alone, or else that of FSM_Tool_PickFolderType after `path` has been given its
// secure_spelling. The answer points into `path`.
std::optional<std::string_view> find_secure_part(std::string& path, FsmFolderType& type);

struct FsmHostPath {
  std::string path;
  FsmFolderType type = FsmFolderType::kUnsecured;
};

// Gives kFsmBadLength for a host path longer than kFsmMaxPath.
int32_t FSM_Tool_TreatFolderEnc(const char* path, FsmHostPath& host);

// Also asks the key callback. The folder type is kUnsecured exactly when the content stays plain.
int32_t FSM_Tool_TreatFolderKeyInfo(const char* path, FsmHostPath& host, FsmKeyParam& param);

// Whether the entries of the directory at this plain path are stored under other names.
int32_t holds_enciphered_names(const char* path, bool& enciphered);

}  // namespace yrn
