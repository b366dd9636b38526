#include "tunnel/protocol/tlv.h"

#include "log/log.h"

namespace yrn {

void MMTP_EncoderTLV(ByteWriter& out, const TlvView& tlv) {
  out.be16(static_cast<uint16_t>(tlv.type));
  out.be16(static_cast<uint16_t>(tlv.value.size()));
  out.bytes(tlv.value);
}

std::optional<TlvView> MMTP_DecoderTLV(ByteReader& in) {
  const Tlv type{in.be16()};
  const uint16_t length = in.be16();
  const ByteView value = in.bytes(length);
  if (length > kMaxTlvLength || !in.ok()) {
    CMTM_ERR("Decoding TLV length is too long;error length is [%d]!", length);
    return std::nullopt;
  }
  return TlvView{type, value};
}

std::optional<TlvView> TlvReader::next() {
  if (unread_ == 0 || truncated_) return std::nullopt;
  const auto tlv = MMTP_DecoderTLV(in_);
  truncated_ = !tlv;
  if (tlv) --unread_;
  return tlv;
}

void TlvWriter::bytes(Tlv type, ByteView value) {
  ByteWriter out(MutableBytes(buffer_).subspan(size_));
  MMTP_EncoderTLV(out, {type, value});
  if (value.size() > kMaxTlvLength || !out.ok()) {
    ok_ = false;
    return;
  }
  size_ += out.size();
  ++count_;
}

}  // namespace yrn
