#include "files/replacement.h"

#include <utility>

#include "files/results.h"
#include "files/tables/successor.h"
#include "files/tail.h"

namespace yrn {

int32_t replace_content(FsmFileHandle& file, const FsmUserKey& key,
                        const std::function<int32_t(FsmFileHandle& copy)>& fill) {
  FsmFileHandle copy(FSM_GetPosixFileOps());
  copy.context.encrypted = true;
  copy.context.key = key;

  Successor successor;
  int32_t result =
      successor.create(file.host, file.host_path.c_str(), kFsmTemporaryPrefix, copy.host);
  if (result == kFsmOk) result = fill(copy);
  if (result == kFsmOk) result = write_tail(copy);
  if (result == kFsmOk) result = successor.complete(copy.host);

  // Opened before it takes over, so that nothing can fail afterwards.
  FsmFilePtr reopened;
  if (result == kFsmOk) {
    const FsmOpenMode mode = file.ops.reopen_mode(file.mode);
    result = FSM_Tool_CreateFileHandle(file.ops, successor.path(), mode, reopened);
  }
  if (result == kFsmOk) result = successor.take_over();
  if (result != kFsmOk) return result;

  std::swap(file.host, reopened->host);
  file.context.key = copy.context.key;
  file.context.plaintext_length = copy.context.plaintext_length;
  file.context.ciphertext_end = copy.context.ciphertext_end;
  return kFsmOk;
}

}  // namespace yrn
