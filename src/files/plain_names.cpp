#include "files/plain_names.h"

#include <optional>

#include "files/names.h"
#include "files/results.h"
#include "files/sandbox.h"

namespace yrn {
namespace {

const char* skip_sandbox(const char* host_path) {
  const std::string prefix = sandbox_prefix();
  return std::string_view(host_path).starts_with(prefix) ? host_path + prefix.size() : host_path;
}

// `decipher` is asked only about a name that can be an enciphered one.
template <typename Decipher>
int32_t read_entry(const FsmDirOps& ops, FsmDirHandle& directory, FsmDirEntry& entry,
                   Decipher decipher) {
  if (const int32_t result = ops.read(directory, entry)) return result;
  const std::string_view stored = entry.name.data();
  if (!directory.context.names_enciphered || !may_be_enciphered(stored)) return kFsmOk;
  std::string plain;
  if (const int32_t failure = decipher(stored, plain)) return failure;
  entry.name = {};
  plain.copy(entry.name.data(), entry.name.size() - 1);
  return kFsmOk;
}

}  // namespace

int32_t FSM_Tool_GetPlainPath(const char* host_path, std::string& plain) {
  std::string path = skip_sandbox(host_path);
  FsmFolderType type = FsmFolderType::kUnsecured;
  const std::optional<std::string_view> stored = find_secure_part(path, type);
  if (!stored) {
    plain = path;
    return kFsmOk;
  }
  std::string names;
  if (const int32_t failure = FSM_Tool_DecFolder(*stored, names)) return failure;
  plain = path.substr(0, static_cast<size_t>(stored->data() - path.data())) + names;
  return kFsmOk;
}

int32_t FSM_Tool_DecPath(std::string_view stored, std::string& plain, const FsmUserKey& record) {
  return stored.empty() ? kFsmBadArgument : decipher_names(record.key, stored, plain);
}

int32_t FSM_ReadDir(const FsmDirOps& ops, FsmDirHandle& directory, FsmDirEntry& entry) {
  return read_entry(ops, directory, entry, FSM_Tool_DecFolder);
}

int32_t FSM_Tool_ReadDecDir(const FsmDirOps& ops, FsmDirHandle& handle, FsmDirEntry& entry,
                            const FsmUserKey& record) {
  return read_entry(ops, handle, entry, [&record](std::string_view stored, std::string& plain) {
    return FSM_Tool_DecPath(stored, plain, record);
  });
}

FsmFolderType FSM_Tool_GetFolderType(std::string_view path) {
  FsmFolderType type = FsmFolderType::kUnsecured;
  FSM_Tool_PickFolderType(secure_spelling(path), type);
  return type;
}

}  // namespace yrn
