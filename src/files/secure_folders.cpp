#include "files/secure_folders.h"

#include <filesystem>
#include <functional>

#include "files/keys/key_tools.h"
#include "files/log.h"
#include "files/names.h"
#include "files/results.h"

namespace yrn {
namespace {

FsmFolderType secure_folder_type() {
  return FSM_Tool_IsOfflineMode() ? FsmFolderType::kOffline : FsmFolderType::kOnline;
}

bool has_steady_key() { return LockedFsmState()->ulSteadyKeySet; }

// Folds doubled slashes, "." and ".." as the host reads them, except that no link is followed.
std::string normal_form(std::string_view path) {
  return std::filesystem::path(path).lexically_normal().generic_string();
}

// Ends in '/', unless no work path is set.
std::string secure_root() {
  std::string root = normal_form(LockedFsmState()->work_path);
  if (!root.empty() && !root.ends_with('/')) root += '/';
  return root;
}

// An answer that does not point into the path counts as none.
std::optional<std::string_view> ask_judge(const char* path) {
  const JudgePathCallback judge = LockedFsmState()->judge_path_callback;
  if (judge == nullptr) return std::nullopt;
  const std::string_view text = path;
  const char* answer = judge(path, static_cast<uint32_t>(text.size()));
  if (std::less()(answer, path) || std::greater()(answer, path + text.size())) return std::nullopt;
  return text.substr(static_cast<size_t>(answer - path));
}

// `secure` is the end of `path`.
int32_t encipher_part(std::string_view path, std::string_view secure, std::string& stored) {
  if (!has_steady_key()) return kFsmNoSteadyKey;
  std::string names;
  if (const int32_t error = FSM_Tool_EncFolder(secure, names)) return error;
  stored = path.substr(0, path.size() - secure.size());
  const bool needs_slash = stored.empty() ? secure.starts_with('/') : !stored.ends_with('/');
  if (needs_slash) stored += '/';
  stored += names;
  return kFsmOk;
}

}  // namespace

std::optional<std::string_view> FSM_Tool_GetSecureSubPath(std::string_view path) {
  const std::string root = secure_root();
  if (root.empty() || !path.starts_with(root) || !normal_form(path).starts_with(root)) {
    return std::nullopt;
  }
  return FSM_Tool_SkipSlashes(path.substr(root.size()));
}

std::string secure_spelling(std::string_view path) {
  std::string normal = normal_form(path);
  return FSM_Tool_GetSecureSubPath(normal) ? normal : std::string(path);
}

std::optional<std::string_view> FSM_Tool_PickFolderType(std::string_view path,
                                                        FsmFolderType& type) {
  const auto secure = FSM_Tool_GetSecureSubPath(path);
  type = secure ? secure_folder_type() : FsmFolderType::kUnsecured;
  if (!secure) {
    FSM_DEBUG("FSM_Tool_PickFolderType => unsecurity folder: full<%s>, sub<(null)>",
              std::string(path).c_str());
  }
  return secure;
}

std::optional<std::string_view> find_secure_part(std::string& path, FsmFolderType& type) {
  if (const auto judged = ask_judge(path.c_str())) return judged;
  path = secure_spelling(path);
  return FSM_Tool_PickFolderType(path, type);
}

int32_t FSM_Tool_TreatFolderEnc(const char* path, FsmHostPath& host) {
  host.type = FsmFolderType::kUnsecured;
  std::string plain = path;
  const std::string_view secure = find_secure_part(plain, host.type).value_or("");
  std::string stored = plain;
  if (!secure.empty()) {
    if (const int32_t error = encipher_part(plain, secure, stored)) return error;
  }
  const std::string sandbox = sandbox_prefix();
  if (sandbox.size() + stored.size() > kFsmMaxPath) return kFsmBadLength;
  host.path = sandbox + stored;
  if (!sandbox.empty()) FSM_Tool_UpdateSandbox(stored);
  return kFsmOk;
}

int32_t FSM_Tool_TreatFolderKeyInfo(const char* path, FsmHostPath& host, FsmKeyParam& param) {
  if (const int32_t error = FSM_Tool_TreatFolderEnc(path, host)) return error;
  FSM_DEBUG("FSM_Tool_TreatFolderKeyInfo => FSM_Tool_TreatFolderEnc[OK]: type<%d>, encpath<%s>",
            static_cast<int32_t>(host.type), host.path.c_str());

  const FileKeyCallback callback = LockedFsmState()->key_callback;
  if (callback != nullptr) {
    if (callback(path, &param) != 0) param.flag = kFsmLayerKey;
  } else if (host.type == FsmFolderType::kUnsecured) {
    param.flag = kFsmNoEncryption;
  }
  if (param.flag == kFsmLayerKey && !has_steady_key()) return kFsmNoSteadyKey;
  host.type = param.flag == kFsmNoEncryption ? FsmFolderType::kUnsecured : secure_folder_type();
  return kFsmOk;
}

int32_t holds_enciphered_names(const char* path, bool& enciphered) {
  std::string entry = std::string(path) + "/test";
  FsmFolderType type{};
  const bool is_secure = !find_secure_part(entry, type).value_or("").empty();
  enciphered = is_secure || !sandbox_prefix().empty();
  return is_secure && !has_steady_key() ? kFsmNoSteadyKey : kFsmOk;
}

}  // namespace yrn
