#include "files/replacement.h"

#include <utility>

#include "files/directories.h"
#include "files/file_io.h"
#include "files/open.h"
#include "files/results.h"
#include "files/tables/host_failure.h"
#include "files/tail.h"
#include "host/native_path.h"
#include "host/successor.h"

namespace yrn {

int32_t replace_content(FsmFileHandle& file, const FsmUserKey& key,
                        const std::function<int32_t(FsmFileHandle& copy)>& fill) {
  FsmFileHandle copy(FSM_GetPosixFileOps());
  copy.context.encrypted = file.context.encrypted;
  copy.context.key = key;

  const char* path = file.host_path.c_str();
  host::Successor successor;
  copy.host.descriptor = successor.create(file.host.descriptor, path, kFsmTemporaryPrefix);
  if (copy.host.descriptor < 0) return HOST_FAILURE("Successor => create[%d]: path<%s>", path);
  if (const int32_t error = fill(copy)) return error;
  if (copy.context.encrypted) {
    if (const int32_t error = write_tail(copy)) return error;
  }
  if (!successor.complete(copy.host.descriptor)) {
    return HOST_FAILURE("Successor => complete[%d]: path<%s>", path);
  }

  // Opened before it takes over, so that nothing can fail afterwards.
  FsmFilePtr reopened;
  const FsmOpenMode mode = file.ops.reopen_mode(file.mode);
  if (const int32_t error = FSM_Tool_CreateFileHandle(file.ops, successor.path(), mode, reopened)) {
    return error;
  }
  if (!successor.take_over()) return HOST_FAILURE("Successor => take over[%d]: path<%s>", path);

  std::swap(file.host, reopened->host);
  file.context.key = copy.context.key;
  file.context.plaintext_length = copy.context.plaintext_length;
  file.context.ciphertext_end = copy.context.ciphertext_end;
  return kFsmOk;
}

int32_t FSM_ReplaceFile(const FsmFileOps& ops, const char* path, ByteView content) {
  const FsmPathOps& paths = FSM_GetLibcPathOps();
  const bool existed = FSM_Access(paths, path, host::native::kExists) == kFsmOk;
  FsmFilePtr file;
  // Makes a missing file, and leaves one that is there as it stands.
  if (const int32_t error = FSM_OpenFile(ops, path, {.text = "a+"}, file)) return error;
  int32_t result = replace_content(*file, file->context.key, [content](FsmFileHandle& copy) {
    return FSM_WriteFile(copy, content);
  });
  const int32_t closed = FSM_CloseFile(std::move(file));
  if (result == kFsmOk) result = closed;
  if (result != kFsmOk && !existed) FSM_Remove(paths, path);
  return result;
}

}  // namespace yrn
