#include "files/plain_names.h"

#include <optional>

#include "files/names.h"
#include "files/results.h"
#include "files/state.h"

namespace yrn {
namespace {

const char* skip_sandbox(const char* host_path) {
  const std::string name = LockedFsmState()->sandbox_name;
  const std::string prefix = std::string(kFsmSandboxRoot) + '/' + name;
  const bool inside = !name.empty() && std::string_view(host_path).starts_with(prefix);
  return inside ? host_path + prefix.size() : host_path;
}

}  // namespace

int32_t FSM_Tool_GetPlainPath(const char* host_path, std::string& plain) {
  const char* path = skip_sandbox(host_path);
  FsmFolderType type = FsmFolderType::kUnsecured;
  const std::optional<std::string_view> stored = find_secure_part(path, type);
  if (!stored) {
    plain = path;
    return kFsmOk;
  }
  std::string names;
  if (const int32_t failure = FSM_Tool_DecFolder(*stored, names)) return failure;
  plain = std::string(path, stored->data()) + names;
  return kFsmOk;
}

int32_t FSM_Tool_DecPath(std::string_view stored, std::string& plain, const FsmUserKey& record) {
  return stored.empty() ? kFsmBadArgument : decipher_names(record.key, stored, plain);
}

int32_t FSM_Tool_ReadDecDir(const FsmDirOps& ops, FsmDirHandle& handle, FsmDirEntry& entry,
                            const FsmUserKey& record) {
  if (const int32_t result = ops.read(handle, entry)) return result;
  if (!handle.context.names_enciphered || !may_be_enciphered(entry.name.data())) return kFsmOk;
  std::string plain;
  if (const int32_t failure = FSM_Tool_DecPath(entry.name.data(), plain, record)) return failure;
  entry.name = {};
  plain.copy(entry.name.data(), entry.name.size() - 1);
  return kFsmOk;
}

FsmFolderType FSM_Tool_GetFolderType(std::string_view path) {
  FsmFolderType type = FsmFolderType::kUnsecured;
  FSM_Tool_PickFolderType(path, type);
  return type;
}

}  // namespace yrn
