#include "files/encrypted_changes.h"

#include <algorithm>

#include "files/keys/cipher.h"
#include "files/results.h"

namespace yrn {
namespace {

constexpr uint32_t kGrowthStep = 1 << 20;

// How far a file reached before a change.
struct Extent {
  uint32_t plaintext_length = 0;
  uint32_t ciphertext_end = 0;
  uint32_t host_size = 0;  // 0 for a new file, which has no tail yet
};

int32_t take_extent(FsmFileHandle& file, Extent& extent) {
  extent = {file.context.plaintext_length, file.context.ciphertext_end};
  return file.ops.get_size(file.host, extent.host_size);
}

// Needs no new room on the device.
void return_to(FsmFileHandle& file, const Extent& extent) {
  file.context.plaintext_length = extent.plaintext_length;
  file.context.ciphertext_end = extent.ciphertext_end;
  if (extent.host_size != 0) write_tail(file);
  file.ops.change_size(file.host, extent.host_size);
}

// The blocks that a write changes: those it touches and, through the chain, all that follow.
struct WriteRange {
  uint32_t stop;
  uint32_t begin;
  uint32_t end;
  uint32_t kept_end;  // of those blocks that have content already
};

WriteRange FSM_Tool_CalcWriteIndex(const FsmFileContext& context, uint32_t start, uint32_t length) {
  const uint32_t stop = start + length;
  const uint32_t begin = block_floor(start);
  const uint32_t end =
      stop >= context.plaintext_length ? block_ceiling(stop) : context.ciphertext_end;
  const bool has_content = context.plaintext_length > begin;
  return {stop, begin, end, has_content ? std::min(end, context.ciphertext_end) : begin};
}

// The new length is written last, when the blocks that it vouches for are in place.
int32_t store_blocks(FsmFileHandle& file, const WriteRange& range, ByteView blocks) {
  FsmFileContext& context = file.context;
  if (range.end > context.ciphertext_end) {
    context.ciphertext_end = range.end;
    if (const int32_t error = write_tail(file)) return error;
  }
  if (const int32_t error = FSM_Tool_EncryptWrite(file, range.begin, blocks)) return error;
  if (range.stop <= context.plaintext_length) return kFsmOk;
  context.plaintext_length = range.stop;
  return write_tail(file);
}

// The length is cut first, because the moved tail lands on ciphertext that the old one covers.
int32_t cut(FsmFileHandle& file, uint32_t size) {
  FsmFileContext& context = file.context;
  Extent fallback;
  if (const int32_t error = take_extent(file, fallback)) return error;
  const auto moving = announce_tail_move();
  context.plaintext_length = size;
  int32_t result = write_tail(file);
  if (result == kFsmOk) {
    fallback.plaintext_length = size;
    context.modified = true;
    context.ciphertext_end = block_ceiling(size);
    result = write_tail(file);
  }
  if (result == kFsmOk) {
    result = file.ops.change_size(file.host, context.ciphertext_end + kFsmTailSize);
  }
  if (result != kFsmOk) return_to(file, fallback);
  return result;
}

int32_t grow(FsmFileHandle& file, uint32_t size) {
  const FsmFileContext& context = file.context;
  const uint32_t old_size = context.plaintext_length;
  FsmBuffer zeros;
  int32_t result = FSM_Tool_Malloc(std::min(size - old_size, kGrowthStep), zeros);
  while (result == kFsmOk && context.plaintext_length < size) {
    const uint32_t step = std::min(size - context.plaintext_length, kGrowthStep);
    result = write_encrypted(file, context.plaintext_length, ByteView(zeros).first(step));
  }
  if (result != kFsmOk && context.plaintext_length != old_size) cut(file, old_size);
  return result;
}

}  // namespace

int32_t write_encrypted(FsmFileHandle& file, uint32_t start, ByteView data) {
  if (start + data.size() > kFsmMaxPlaintext) return kFsmBadLength;
  if (const int32_t error = check_own_tail(file)) return error;
  const WriteRange range =
      FSM_Tool_CalcWriteIndex(file.context, start, static_cast<uint32_t>(data.size()));
  const uint32_t replaced_size = std::min(range.stop, range.kept_end) - start;

  FsmBuffer buffer;
  if (const int32_t error = FSM_Tool_Malloc(range.end - range.begin + replaced_size, buffer)) {
    return error;
  }
  const MutableBytes blocks = MutableBytes(buffer).first(range.end - range.begin);
  const MutableBytes replaced = MutableBytes(buffer).last(replaced_size);
  const MutableBytes kept = blocks.first(range.kept_end - range.begin);
  const MutableBytes target = blocks.subspan(start - range.begin);

  Extent before;
  if (const int32_t error = take_extent(file, before)) return error;
  if (!kept.empty()) {
    if (const int32_t error = FSM_Tool_DecryptRead(file, range.begin, kept)) return error;
  }
  std::ranges::copy(target.first(replaced_size), replaced.begin());
  std::ranges::copy(data, target.begin());

  const auto moving = announce_tail_move();
  const int32_t result = store_blocks(file, range, blocks);
  if (result == kFsmOk) {
    file.context.modified = true;
    return kFsmOk;
  }
  std::ranges::copy(replaced, target.begin());
  if (!kept.empty()) FSM_Tool_EncryptWrite(file, range.begin, kept);
  return_to(file, before);
  return result;
}

int32_t resize_encrypted(FsmFileHandle& file, uint32_t size) {
  if (size > kFsmMaxPlaintext) return kFsmBadLength;
  if (const int32_t error = check_own_tail(file)) return error;
  return size > file.context.plaintext_length ? grow(file, size) : cut(file, size);
}

}  // namespace yrn
