#include "net/tcp/signature.h"

#include <openssl/crypto.h>

#include <array>
#include <string>

#include "base/numbers.h"
#include "log/info_center.h"
#include "net/socket/debug.h"

namespace yrn {
namespace {

constexpr uint32_t kMemKey = 0x03910000;

constexpr uint32_t kInfoRefused = 0x03929001;
constexpr uint32_t kDebugRefused = 0x03923006;
constexpr uint32_t kDebugVerified = 0x03923007;
constexpr uint32_t kDebugSigned = 0x03923008;
constexpr uint32_t kDebugDigestInput = 0x03923009;

constexpr size_t kPseudoHeaderSize = 12;
constexpr size_t kDumpedDataSize = 20;

void trace(uint32_t info_id, uint32_t options_length) {
  if (tcp_debugging(kTcpDebugPackets)) send_info(info_id, {{InfoType::kUlong, options_length}});
}

std::string upper_hex(ByteView bytes) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t byte : bytes) text += {kDigits[byte >> 4], kDigits[byte & 0xF]};
  return text;
}

void TCP_Md5DebugDump(ByteView headers, const MBUF_S& data) {
  std::array<uint8_t, kDumpedDataSize> room{};
  const MutableBytes start(room.data(), std::min<size_t>(room.size(), data.total_length));
  MBUF_CopyDataToBuffer(data, 0, start);
  send_info(kDebugDigestInput, {upper_hex(headers), upper_hex(start), "******"});
}

Md5Digest TCP_Md5Calc(const Md5Key& key, const PseudoHeader& pseudo, const TcpHeader& header,
                      const MBUF_S& data) {
  std::array<uint8_t, kPseudoHeaderSize + kTcpHeaderSize> headers{};
  ByteWriter writer(headers);
  writer.be32(pseudo.source);
  writer.be32(pseudo.destination);
  writer.be16(pseudo.protocol);
  writer.be16(pseudo.length);
  write_tcp_header(header, writer);
  if (tcp_debugging(kTcpDebugMd5)) TCP_Md5DebugDump(headers, data);

  VOS_MD5_CTX_S context;
  VOS_MD5Init(context);
  VOS_MD5Update(context, headers);
  for (const MBUF_BLOCK_S* block = &data.first; block; block = block->next) {
    VOS_MD5Update(context, block->bytes());
  }
  VOS_MD5Update(context, bytes_of(field_text(key)));
  Md5Digest digest;
  VOS_MD5Final(digest, context);
  return digest;
}

bool is_signed_with(const Md5Key& key, const Segment& segment, const Md5Digest& signature) {
  const PseudoHeader pseudo{swap32(segment.ends.foreign_address),
                            swap32(segment.ends.local_address), kIpProtocolTcp,
                            static_cast<uint16_t>(segment.header_length + segment.length)};
  const Md5Digest expected = TCP_Md5Calc(key, pseudo, segment, *segment.data);
  return CRYPTO_memcmp(expected.data(), signature.data(), expected.size()) == 0;
}

std::string end_text(uint32_t address, uint16_t port) {
  return VOS_IpAddrToStr(swap32(address)) + ':' + std::to_string(swap16(port));
}

}  // namespace

int32_t set_md5_key(TCPCB& tcb, ByteView key) {
  if (key.size() >= sizeof(Md5Key)) return kEInval;
  if (key.empty()) {
    tcb.pszMd5Key.reset();
    return 0;
  }
  if (!tcb.pszMd5Key) tcb.pszMd5Key = make_pooled<Md5Key>(kMemKey);
  if (!tcb.pszMd5Key) return kENoBufs;
  tcb.pszMd5Key->fill(0);
  std::ranges::copy(key, tcb.pszMd5Key->begin());
  return 0;
}

Md5Digest TCP_Md5Digest(const Md5Key& key, const PseudoHeader& pseudo, const TcpHeader& header,
                        const MBUF_S& data) {
  const Md5Digest digest = TCP_Md5Calc(key, pseudo, header, data);
  trace(kDebugSigned, header.header_length - kTcpHeaderSize);
  ++g_stTcpStat.ulMd5Output;
  return digest;
}

bool check_signature(const TCPCB& tcb, const Segment& segment) {
  const Md5Key* key = tcb.pszMd5Key.get();
  if (!key && !segment.options.is_signed) return true;
  const uint32_t options_length = segment.header_length - kTcpHeaderSize;
  if (options_length == 0) return false;

  const bool comparable = key && segment.options.signature;
  if (comparable && is_signed_with(*key, segment, *segment.options.signature)) {
    trace(kDebugVerified, options_length);
    ++g_stTcpStat.ulMd5Permit;
    return true;
  }
  trace(kDebugRefused, comparable ? options_length : 0);
  ++g_stTcpStat.ulMd5Drop;
  const Endpoints& ends = segment.ends;
  send_info(kInfoRefused, {end_text(ends.foreign_address, ends.foreign_port),
                           end_text(ends.local_address, ends.local_port)});
  return false;
}

}  // namespace yrn
