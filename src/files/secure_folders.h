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

// What follows the work path and any further slashes; nothing for a path outside it.
std::optional<std::string_view> FSM_Tool_GetSecureSubPath(std::string_view path);
std::optional<std::string_view> FSM_Tool_PickFolderType(std::string_view path, FsmFolderType& type);

// The part of a path whose names are enciphered: the judge-path callback's answer, which leaves
// `type` alone, or else that of FSM_Tool_PickFolderType.
std::optional<std::string_view> find_secure_part(const char* path, FsmFolderType& type);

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
