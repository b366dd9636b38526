#include "tunnel/protocol/header.h"

#include "log/log.h"

namespace yrn {
namespace {

// Zero in every MMTP message. In an IPv4 header these bits belong to the header length and in a
// compressed one to the flags, and neither leaves both clear.
unsigned control_signal(uint8_t first_byte) { return (first_byte >> 2) & 0x3; }

bool is_valid(MessageType type) {
  return (type >= MessageType::kRegisterRequest && type <= MessageType::kKeepAlive) ||
         (type >= MessageType::kExchangeCipher && type <= MessageType::kPortUnregisterResponse);
}

std::optional<TunnelMsgHdr> read_header(ByteView record) {
  ByteReader in(record);
  TunnelMsgHdr header;
  header.version = in.u8() >> 4;
  header.type = MessageType{in.u8()};
  header.tlv_count = in.be16();
  header.session.high = in.be32();
  header.session.low = in.be32();
  header.serial = in.be32();
  if (!in.ok()) return std::nullopt;
  return header;
}

}  // namespace

bool MMTP_API_EncoderMsgHdr(ByteWriter& out, const TunnelMsgHdr& header) {
  if (!is_valid(header.type)) {
    CMTM_ERR("Encoding msg type is invalidation;invalidation type is [%d]",
             static_cast<int>(header.type));
    return false;
  }
  out.u8(kMmtpVersion << 4);
  out.u8(static_cast<uint8_t>(header.type));
  out.be16(header.tlv_count);
  out.be32(header.session.high);
  out.be32(header.session.low);
  out.be32(header.serial);
  return out.ok();
}

std::optional<TunnelMsgHdr> MMTP_API_DecoderMsgHdr(ByteView record) {
  const auto header = read_header(record);
  if (!header) {
    CMTM_ERR("MMTP decode msg header parameter error!");
    return std::nullopt;
  }
  if (const unsigned signal = control_signal(record[0]); signal != 0) {
    CMTM_ERR("CtrlSignal is not zero ;error CtrlSignal is [%u]!", signal);
    return std::nullopt;
  }
  if (!is_valid(header->type)) {
    CMTM_ERR("Decoder message type is invalidation;invalidation type is [%d]",
             static_cast<int>(header->type));
    return std::nullopt;
  }
  return header;
}

bool MMTP_CheckTunnelSessionID(SessionId own, SessionId theirs) {
  if (own == kNoSession || own == theirs) return true;
  // Whoever knows our identity can resume the tunnel.
  CMTM_ERR("SessionID is error;session id is [%u][%u],local sessionId is [***][***]", theirs.high,
           theirs.low);
  return false;
}

RecordKind MMTP_API_ProcRecognition(ByteView record, SessionId own) {
  if (!record.empty() && control_signal(record[0]) != 0) return RecordKind::kData;

  const auto header = read_header(record);
  if (!header) {
    CMTM_ERR("MMTP process recognition msg parameter error!");
    return RecordKind::kForeign;
  }
  const bool ours = header->session == kNoSession || header->type == MessageType::kResumeRequest ||
                    MMTP_CheckTunnelSessionID(own, header->session);
  return ours ? RecordKind::kControl : RecordKind::kForeign;
}

}  // namespace yrn
