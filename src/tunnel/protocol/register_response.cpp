// Decodes the gateway's answer to a register request. No TLV is required, and any order will do.

#include "log/log.h"
#include "tunnel/protocol/fields.h"
#include "tunnel/protocol/messages.h"

namespace yrn {
namespace {

// Fills a response, keeping count of the TLVs whose meaning depends on how often they have come.
class ResponseBuilder {
 public:
  explicit ResponseBuilder(RegisterResponseInfo& info)
      : info_(info), lifetimes_(info.compression_lifetime, info.decompression_lifetime) {}

  Field store(const TlvView& tlv) {
    switch (tlv.type) {
      case Tlv::kResult:
        return store_number(tlv, info_.result);
      case Tlv::kAddress:
        return store_number(tlv, info_.address);
      case Tlv::kMask:
        return store_mask(tlv);
      case Tlv::kSegmentAddress:
        return store_number(tlv, segment_addresses_++ == 0 ? segment_.first : segment_.last);
      case Tlv::kKeepAlive:
        return store_number(tlv, info_.keep_alive);
      case Tlv::kUdpKeepAlive:
        return store_number(tlv, info_.udp_keep_alive);
      case Tlv::kTunnelMode:
        return store_number(tlv, info_.tunnel_mode);
      case Tlv::kUdpPort:
        return store_number(tlv, info_.udp_port);
      case Tlv::kSipPort:
        return store_number(tlv, info_.sip_port);
      case Tlv::kSessionLifetime:
        return lifetimes_.store(tlv);
      case Tlv::kBypass:
        return store_number(tlv, info_.bypass);
      case Tlv::kRemainingAttempts:
        return store_number(tlv, info_.remaining_attempts);
      case Tlv::kTcpOverUdp:
        return store_number(tlv, info_.tcp_over_udp);
      default:
        return store_cipher_field(tlv, info_.cipher);
    }
  }

  void log_stored(Tlv type) const {
    if (type == Tlv::kAddress) {
      CMTM_DEBUG("Decoder the VIP ok,VIP is 0x[%x]!", info_.address);
    } else if (type == Tlv::kMask && masks_ == 1) {
      CMTM_DEBUG("Decoder the mask ok,mask is 0x[%x]!", info_.mask);
    } else if (type == Tlv::kKeepAlive) {
      CMTM_DEBUG("Decoder keep alive time is [%u]!", info_.keep_alive);
    } else if (type == Tlv::kUdpKeepAlive) {
      CMTM_DEBUG("Decoder UDP keep alive time is [%u]!", info_.udp_keep_alive);
    } else if (type == Tlv::kRemainingAttempts) {
      CMTM_NOTICE("Decoder PWD remanent times:[%d]!", info_.remaining_attempts);
    }
  }

 private:
  // The first mask is the virtual address's; each later one closes a segment.
  Field store_mask(const TlvView& tlv) {
    if (masks_++ == 0) return store_number(tlv, info_.mask);
    const Field field = store_number(tlv, segment_.mask);
    info_.segments.push_back(segment_);
    segment_addresses_ = 0;
    return field;
  }

  RegisterResponseInfo& info_;
  Alternating<uint32_t> lifetimes_;
  GatewayVipSegment segment_;
  unsigned masks_ = 0;
  unsigned segment_addresses_ = 0;
};

void log_wrong_length(const TlvView& tlv) {
  constexpr std::array kBracketed{Tlv::kAddress,      Tlv::kMask,   Tlv::kKeepAlive,
                                  Tlv::kUdpKeepAlive, Tlv::kBypass, Tlv::kSegmentAddress};
  if (std::ranges::count(kBracketed, tlv.type) != 0) {
    CMTM_ERR("Failed to decoder register tunnel response msg TLV .Wrong length is [%d]!",
             length_of(tlv));
  } else {
    CMTM_ERR("Failed to decoder register tunnel response msg TLV .Wrong length is %d!",
             length_of(tlv));
  }
}

}  // namespace

std::optional<RegisterResponseInfo> MMTP_API_DecoderRegisterTunnelResponse(TlvReader tlvs) {
  if (tlvs.unread() == 0) {
    CMTM_ERR("Decoding TLV number is invalidation;Invalidation number is [%d]!", tlvs.unread());
    return std::nullopt;
  }
  RegisterResponseInfo info;
  ResponseBuilder builder(info);
  while (const auto tlv = tlvs.next()) {
    const Field field = builder.store(*tlv);
    if (field == Field::kWrongLength) {
      log_wrong_length(*tlv);
      return std::nullopt;
    }
    if (field == Field::kUnknown) {
      CMTM_ERR("Error TLV type for decode register tunnel response msg TLV;Error type is [%d]!",
               type_of(*tlv));
    }
    builder.log_stored(tlv->type);
    if (tlv->type != Tlv::kResult || info.result == MmtpResult::kOk) continue;

    info.segments.clear();
    if (info.result == MmtpResult::kWrongPassword) continue;  // the remaining attempts may follow
    CMTM_NOTICE("Response :failed to register tunnel ,error code is [%d]!",
                static_cast<int>(info.result));
    return info;
  }
  if (tlvs.truncated()) {
    CMTM_ERR("Failed to decoder the register tunnel response msg] TLV!");
    return std::nullopt;
  }
  return info;
}

}  // namespace yrn
