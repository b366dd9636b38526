#include "files/tables/dir_ops.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "files/results.h"
#include "files/tables/host_failure.h"

namespace yrn {
namespace {

int32_t posixOpenDir(const char* path, FsmDirHandle& handle) {
  handle.directory = host::open_listing(path);
  return handle.directory ? kFsmOk : HOST_FAILURE("posixOpenDir => opendir[%d]: path<%s>", path);
}

int32_t posixReadDir(FsmDirHandle& handle, FsmDirEntry& entry) {
  const std::optional<host::ListedEntry> found = host::next_entry(handle.directory);
  if (!found) return errno == 0 ? kFsmEnd : HOST_FAILURE("posixReadDir => readdir[%d]");
  entry = {.type = found->is_directory ? FsmEntryType::kFolder : FsmEntryType::kFile};
  found->name.copy(entry.name.data(), entry.name.size() - 1);
  return kFsmOk;
}

int32_t posixCloseDir(FsmDirHandle& handle) {
  if (host::close_listing(std::move(handle.directory))) return kFsmOk;
  return HOST_FAILURE("posixCloseDir => closedir[%d]");
}

}  // namespace

const FsmDirOps& FSM_GetDirOps() {
  static constexpr FsmDirOps kOps{
      .open = posixOpenDir, .read = posixReadDir, .close = posixCloseDir};
  return kOps;
}

int32_t FSM_Tool_CreateDirHandle(const FsmDirOps& ops, const char* host_path, FsmDirPtr& handle) {
  auto opened = std::make_unique<FsmDirHandle>();
  const int32_t result = ops.open(host_path, *opened);
  if (result == kFsmOk) handle = std::move(opened);
  return result;
}

int32_t FSM_Tool_DestroyDirHandle(const FsmDirOps& ops, FsmDirPtr handle) {
  return ops.close(*handle);
}

}  // namespace yrn
