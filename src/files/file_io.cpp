#include "files/file_io.h"

#include <algorithm>

#include "files/blocks.h"
#include "files/encrypted_changes.h"
#include "files/keys/cipher.h"
#include "files/log.h"
#include "files/results.h"

namespace yrn {
namespace {

// Where a read of `length` bytes stops.
int32_t FSM_Tool_CalcReadIndex(const FsmFileContext& context, size_t length, uint32_t& stop) {
  if (context.position >= context.plaintext_length) {
    DIAG_ERR("FSM_Tool_CalcReadIndex => curpos<%u> >= relend<%u>", context.position,
             context.plaintext_length);
    return kFsmEnd;
  }
  stop =
      static_cast<uint32_t>(std::min<size_t>(context.position + length, context.plaintext_length));
  if (context.encrypted && block_ceiling(stop) > context.ciphertext_end) {
    DIAG_ERR("FSM_Tool_CalcReadIndex => ulTrueEnd<%u> > endpos<%u>", block_ceiling(stop),
             context.ciphertext_end);
    return kFsmInconsistent;
  }
  return kFsmOk;
}

int32_t read_plain(FsmFileHandle& file, uint32_t stop, MutableBytes buffer, uint32_t& count) {
  const uint32_t start = file.context.position;
  int32_t result = FSM_Tool_DirectRead(file, start, buffer.first(stop - start), count);
  if (result == kFsmOk && count < buffer.size()) result = kFsmEnd;
  if (result != kFsmOk) DIAG_ERR("FSM_ReadFile => [ERROR] FSM_Tool_DirectRead[%d]", result);
  return result;
}

int32_t read_encrypted(FsmFileHandle& file, uint32_t stop, MutableBytes buffer, uint32_t& count) {
  const uint32_t start = file.context.position;
  const uint32_t begin = block_floor(start);
  FsmBuffer blocks;
  if (const int32_t error = FSM_Tool_Malloc(block_ceiling(stop) - begin, blocks)) return error;
  if (const int32_t error = FSM_Tool_DecryptRead(file, begin, blocks)) return error;
  count = stop - start;
  std::ranges::copy(ByteView(blocks).subspan(start - begin, count), buffer.begin());
  return kFsmOk;
}

void set_plain_size(FsmFileContext& context, uint32_t size) {
  context.plaintext_length = size;
  context.ciphertext_end = size;
}

// After a write that broke off: part of its bytes may have reached the file.
void take_host_size(FsmFileHandle& file) {
  uint32_t size = 0;
  if (file.ops.get_size(file.host, size) != kFsmOk) return;
  set_plain_size(file.context, size);
  file.context.position = std::min(file.context.position, size);
}

int32_t write_plain(FsmFileHandle& file, uint32_t start, ByteView data) {
  const size_t stop = start + data.size();
  if (stop > kFsmMaxHostSize) return kFsmBadLength;
  if (const int32_t error = FSM_Tool_DirectWrite(file, start, data)) {
    take_host_size(file);
    return error;
  }
  set_plain_size(file.context,
                 std::max(file.context.plaintext_length, static_cast<uint32_t>(stop)));
  file.context.modified = true;
  return kFsmOk;
}

int32_t resize_plain(FsmFileHandle& file, uint32_t size) {
  if (size > kFsmMaxHostSize) return kFsmBadLength;
  if (const int32_t error = file.ops.change_size(file.host, size)) return error;
  set_plain_size(file.context, size);
  return kFsmOk;
}

}  // namespace

int32_t FSM_ReadFile(FsmFileHandle& file, MutableBytes buffer, uint32_t& count) {
  FSM_DEBUG("FSM_ReadFile => [START]");
  count = 0;
  uint32_t stop = 0;
  int32_t result = FSM_Tool_FileHandleIsValid(file);
  if (result == kFsmOk) result = FSM_Tool_CalcReadIndex(file.context, buffer.size(), stop);
  if (result == kFsmOk && !buffer.empty()) {
    result = (file.context.encrypted ? read_encrypted : read_plain)(file, stop, buffer, count);
    if (result == kFsmOk || result == kFsmEnd) file.context.position = stop;
  }
  FSM_DEBUG("FSM_ReadFile => [END]");
  return result;
}

int32_t FSM_WriteFile(FsmFileHandle& file, ByteView data) {
  if (const int32_t error = FSM_Tool_FileHandleIsValid(file)) return error;
  if (data.empty()) return kFsmOk;
  FsmFileContext& context = file.context;
  const uint32_t start = context.append ? context.plaintext_length : context.position;
  const int32_t result = (context.encrypted ? write_encrypted : write_plain)(file, start, data);
  if (result == kFsmOk) context.position = start + static_cast<uint32_t>(data.size());
  return result;
}

int32_t FSM_SeekFile(FsmFileHandle& file, int32_t origin, int32_t offset) {
  if (const int32_t error = FSM_Tool_FileHandleIsValid(file)) {
    DIAG_ERR("FSM_SeekFile => [ERROR] FSM_Tool_FileHandleIsValid[%d]", error);
    return error;
  }
  FsmFileContext& context = file.context;
  int64_t target = offset;
  if (origin == SEEK_CUR) {
    target += context.position;
  } else if (origin == SEEK_END) {
    target += context.plaintext_length;
  } else if (origin != SEEK_SET) {
    return kFsmBadArgument;
  }
  const bool inside = target >= 0 && target <= context.plaintext_length;
  context.position = inside ? static_cast<uint32_t>(target) : context.plaintext_length;
  return kFsmOk;
}

int32_t FSM_TellFile(const FsmFileHandle& file, uint32_t& position) {
  if (const int32_t error = FSM_Tool_FileHandleIsValid(file)) return error;
  position = file.context.position;
  return kFsmOk;
}

int32_t FSM_GetFileSize(FsmFileHandle& file, uint32_t& size) {
  if (!file.context.encrypted) return file.ops.get_size(file.host, size);
  size = file.context.plaintext_length;
  return kFsmOk;
}

int32_t FSM_ChangeSize(FsmFileHandle& file, uint32_t size) {
  if (const int32_t error = FSM_Tool_FileHandleIsValid(file)) return error;
  FsmFileContext& context = file.context;
  const int32_t result = (context.encrypted ? resize_encrypted : resize_plain)(file, size);
  context.position = std::min(context.position, context.plaintext_length);
  return result;
}

int32_t FSM_GetRealHandle(FsmFileHandle& file, void*& host_object) {
  if (const int32_t error = FSM_Tool_FileHandleIsValid(file)) return error;
  host_object = file.ops.get_handle(file.host);
  return kFsmOk;
}

}  // namespace yrn
