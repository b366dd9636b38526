#include "files/tables/dir_ops.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "files/results.h"
#include "files/tables/host_failure.h"

namespace yrn {
namespace {

int32_t posixOpenDir(const char* path, FsmDirHandle& handle) {
  handle.directory.reset(::opendir(path));
  return handle.directory ? kFsmOk : HOST_FAILURE("posixOpenDir => opendir[%d]: path<%s>", path);
}

bool is_folder(DIR* directory, const char* name) {
  struct stat status {};
  return ::fstatat(::dirfd(directory), name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(status.st_mode);
}

int32_t posixReadDir(FsmDirHandle& handle, FsmDirEntry& entry) {
  DIR* directory = handle.directory.get();
  errno = 0;
  const dirent* found = ::readdir(directory);  // NOLINT(concurrency-mt-unsafe): safe per stream
  if (found == nullptr) return errno == 0 ? kFsmEnd : HOST_FAILURE("posixReadDir => readdir[%d]");
  entry = {.type =
               is_folder(directory, found->d_name) ? FsmEntryType::kFolder : FsmEntryType::kFile};
  std::string_view(found->d_name).copy(entry.name.data(), entry.name.size() - 1);
  return kFsmOk;
}

int32_t posixCloseDir(FsmDirHandle& handle) {
  if (!handle.directory || ::closedir(handle.directory.release()) == 0) return kFsmOk;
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
