#include "files/tail.h"

#include <mutex>
#include <string_view>

#include "files/blocks.h"
#include "files/keys/cipher.h"
#include "files/log.h"
#include "files/results.h"
#include "host/immortal.h"

namespace yrn {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kStartMarker = "<start>\0"sv;
constexpr std::string_view kEndMarker = "<<end>>\0"sv;
constexpr size_t kLeadingZeros = 32;
constexpr size_t kTrailingZeros = 4;
constexpr int kMaxLooks = 100;

int32_t digest_key(const FsmKey& key, Md5Digest& digest) {
  return FSM_Tool_MD5(ByteView(key).first(kFsmKeyLength), digest);
}

int32_t read_tail(FsmFileHandle& file, uint32_t host_end, FsmFileTail& tail,
                  uint32_t& ciphertext_end) {
  if (host_end < kFsmTailSize) return kFsmNoTail;
  ciphertext_end = block_floor(host_end - kFsmTailSize);
  std::array<uint8_t, kFsmTailSize + kFsmBlockSize> buffer{};
  const MutableBytes last = MutableBytes(buffer).first(host_end - ciphertext_end);
  uint32_t count = 0;
  const int32_t read = FSM_Tool_DirectRead(file, ciphertext_end, last, count);
  if (read != kFsmOk && read != kFsmEnd) return read;
  return FSM_Tool_FindFileTail(last, tail);
}

// The tail that this context would write.
int32_t tail_of(const FsmFileContext& context, FsmFileTail& tail) {
  tail = tail_naming(context.key, context.plaintext_length);
  tail.ulKeyInfoHashLen = tail.aucKeyInfoHash.size();
  return digest_key(context.key.key, tail.aucKeyInfoHash);
}

int32_t report_other_writer(const FsmFileContext& context, uint32_t stored_end,
                            uint32_t stored_length) {
  DIAG_ERR(
      "FSM_Tool_CheckOwnTail => changed by another handle: endpos<%u>, realend<%u>, "
      "handle's endpos<%u>, realend<%u>",
      stored_end, stored_length, context.ciphertext_end, context.plaintext_length);
  return kFsmInconsistent;
}

std::shared_mutex& moving_tails() {
  static Immortal<std::shared_mutex> mutex;
  return *mutex;
}

// A file whose tail is just being moved would pass for a plain one and be enciphered twice. So this
// look waits for the writers of our process, and repeats while another's changes the length.
int32_t read_resting_tail(FsmFileHandle& file, FsmFileTail& tail, uint32_t& ciphertext_end) {
  const std::scoped_lock lock(moving_tails());
  uint32_t end = 0;
  if (const int32_t error = find_host_end(file, end)) return error;
  for (int look = 0; look < kMaxLooks; ++look) {
    const uint32_t read_at = end;
    const int32_t result = read_tail(file, read_at, tail, ciphertext_end);
    if (result != kFsmNoTail) return result;
    if (const int32_t error = find_host_end(file, end)) return error;
    if (end == read_at) return kFsmNoTail;
  }
  return kFsmInconsistent;
}

}  // namespace

FsmFileTail tail_naming(const FsmUserKey& key, uint32_t plaintext_length) {
  return {.identity = identity_of(key), .plaintext_length = plaintext_length};
}

void encode_tail(const FsmFileTail& tail, std::span<uint8_t, kFsmTailSize> bytes) {
  ByteWriter out(bytes);
  out.text(kStartMarker);
  out.zeros(kLeadingZeros);
  out.le32(tail.identity.cycle);
  out.le32(tail.identity.index);
  out.le32(tail.identity.center);
  out.bytes(tail.aucKeyInfoHash);
  out.le32(tail.ulKeyInfoHashLen);
  out.le32(tail.plaintext_length);
  out.zeros(kTrailingZeros);
  out.text(kEndMarker);
}

FsmFileTail decode_tail(std::span<const uint8_t, kFsmTailSize> bytes) {
  ByteReader in(bytes);
  FsmFileTail tail;
  in.skip(kStartMarker.size() + kLeadingZeros);
  tail.identity.cycle = in.le32();
  tail.identity.index = in.le32();
  tail.identity.center = in.le32();
  in.copy_to(tail.aucKeyInfoHash);
  tail.ulKeyInfoHashLen = in.le32();
  tail.plaintext_length = in.le32();
  return tail;
}

int32_t FSM_Tool_FindFileTail(ByteView bytes, FsmFileTail& tail) {
  for (; bytes.size() >= kFsmTailSize; bytes = bytes.subspan(1)) {
    const auto candidate = bytes.first<kFsmTailSize>();
    const std::string_view text = text_of(candidate);
    if (text.starts_with(kStartMarker) && text.ends_with(kEndMarker)) {
      tail = decode_tail(candidate);
      return kFsmOk;
    }
  }
  return kFsmNoTail;
}

int32_t FSM_Tool_ParseFileTail(FsmFileHandle& file, FsmFileTail& tail, uint32_t& ciphertext_end) {
  uint32_t end = 0;
  int32_t result = find_host_end(file, end);
  if (result == kFsmOk) result = read_tail(file, end, tail, ciphertext_end);
  if (result == kFsmNoTail) result = read_resting_tail(file, tail, ciphertext_end);
  if (result == kFsmNoTail && end >= kFsmTailSize) {
    DIAG_ERR("FSM_Tool_ParseFileTail => [ERROR] FSM_Tool_FindFileTail[%d]", result);
  }
  return result;
}

std::shared_lock<std::shared_mutex> announce_tail_move() {
  return std::shared_lock(moving_tails());
}

int32_t check_key(const FsmFileTail& tail, const FsmKey& key) {
  Md5Digest digest;
  if (digest_key(key, digest) != kFsmOk) {
    DIAG_ERR("FSM_Tool_AchieveKey => FSM_Tool_MD5 ERROR");
    return kFsmHostFailed;
  }
  if (tail.ulKeyInfoHashLen == digest.size() && tail.aucKeyInfoHash == digest) return kFsmOk;
  DIAG_ERR("FSM_Tool_AchieveKey => Key Hash match error.");
  return kFsmWrongKey;
}

int32_t check_own_tail(FsmFileHandle& file) {
  const FsmFileContext& context = file.context;
  uint32_t host_end = 0;
  if (const int32_t error = find_host_end(file, host_end)) return error;
  if (host_end == 0) {
    const bool is_new = context.ciphertext_end == 0 && context.plaintext_length == 0;
    return is_new ? kFsmOk : report_other_writer(context, 0, 0);
  }
  FsmFileTail stored;
  uint32_t ciphertext_end = 0;
  const int32_t found = read_tail(file, host_end, stored, ciphertext_end);
  if (found == kFsmNoTail) return report_other_writer(context, host_end, 0);
  if (found != kFsmOk) return found;
  FsmFileTail own;
  if (const int32_t error = tail_of(context, own)) return error;
  if (ciphertext_end == context.ciphertext_end && stored == own) return kFsmOk;
  return report_other_writer(context, ciphertext_end, stored.plaintext_length);
}

int32_t write_tail(FsmFileHandle& file) {
  FsmFileTail tail;
  if (const int32_t error = tail_of(file.context, tail)) return error;
  std::array<uint8_t, kFsmTailSize> bytes{};
  encode_tail(tail, bytes);
  return FSM_Tool_DirectWrite(file, file.context.ciphertext_end, bytes);
}

}  // namespace yrn
