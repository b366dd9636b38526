#include "files/tail.h"

#include <string_view>

#include "files/blocks.h"
#include "files/keys/cipher.h"
#include "files/log.h"
#include "files/results.h"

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
  const int32_t found = FSM_Tool_FindFileTail(last, tail);
  if (found != kFsmOk)
    DIAG_ERR("FSM_Tool_ParseFileTail => [ERROR] FSM_Tool_FindFileTail[%d]", found);
  return found;
}

}  // namespace

FsmFileTail tail_naming(const FsmUserKey& key, uint32_t plaintext_length) {
  return {.identity = {.index = key.index, .cycle = key.cycle, .center = key.center},
          .plaintext_length = plaintext_length};
}

FsmUserKey key_named_by(const FsmFileTail& tail) {
  return {
      .cycle = tail.identity.cycle, .index = tail.identity.index, .center = tail.identity.center};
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

// A writer may move the tail between our finding the end and reading there. The file would pass for
// a plain one and be enciphered twice, so "no tail" is believed only of a file that stood still.
int32_t FSM_Tool_ParseFileTail(FsmFileHandle& file, FsmFileTail& tail, uint32_t& ciphertext_end) {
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

int32_t write_tail(FsmFileHandle& file) {
  const FsmFileContext& context = file.context;
  FsmFileTail tail = tail_naming(context.key, context.plaintext_length);
  if (const int32_t error = digest_key(context.key.key, tail.aucKeyInfoHash)) return error;
  tail.ulKeyInfoHashLen = tail.aucKeyInfoHash.size();
  std::array<uint8_t, kFsmTailSize> bytes{};
  encode_tail(tail, bytes);
  return FSM_Tool_DirectWrite(file, context.ciphertext_end, bytes);
}

}  // namespace yrn
