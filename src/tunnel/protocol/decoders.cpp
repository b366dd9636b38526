// Decodes the gateway's messages other than the register response.

#include "log/log.h"
#include "tunnel/protocol/fields.h"
#include "tunnel/protocol/messages.h"

namespace yrn {
namespace {

// How a message is called in the log, and the TLVs that it needs.
struct MessageRules {
  const char* name;
  RequiredTlvs required;
};

// Hands each TLV to `store` until one has the wrong length, which `complain` then logs. True when
// every TLV was read and the required ones were among them; the caller logs a truncated body.
template <typename Store, typename Complain>
bool read_tlvs(TlvReader& tlvs, MessageRules rules, Store store, Complain complain) {
  while (const auto tlv = tlvs.next()) {
    switch (store(*tlv)) {
      case Field::kStored:
        rules.required.saw(tlv->type);
        break;
      case Field::kUnknown:
        CMTM_ERR("Error TLV type for decode %s msg;Error type is [%d]!", rules.name, type_of(*tlv));
        break;
      case Field::kWrongLength:
        complain(*tlv);
        return false;
    }
  }
  if (tlvs.truncated()) return false;
  if (!rules.required.complete()) {
    CMTM_ERR("Less TLV type for decode %s msg;Now flag is [%x]!", rules.name,
             rules.required.seen());
  }
  return rules.required.complete();
}

}  // namespace

std::optional<ResumeResponseInfo> MMTP_API_DecoderResumeTunnelResponse(TlvReader tlvs) {
  ResumeResponseInfo info;
  const auto store = [&info](const TlvView& tlv) {
    if (tlv.type == Tlv::kResult) return store_number(tlv, info.result);
    if (tlv.type == Tlv::kAddress) return store_number(tlv, info.address);
    if (tlv.type == Tlv::kMask) return store_number(tlv, info.mask);
    return Field::kUnknown;
  };
  const auto complain = [](const TlvView& tlv) {
    CMTM_ERR("Failed to decoder resume tunnel response msg TLV .Wrong length is [%d]!",
             length_of(tlv));
  };
  const MessageRules rules{"resume tunnel response", {Tlv::kResult, Tlv::kAddress, Tlv::kMask}};
  if (read_tlvs(tlvs, rules, store, complain)) return info;
  if (tlvs.truncated()) CMTM_ERR("Failed to decoder the resume tunnel response msg  TLV!");
  return std::nullopt;
}

std::optional<ExchangeCipherInfo> MMTP_API_DecoderExchangeCipher(TlvReader tlvs) {
  ExchangeCipherInfo info;
  const auto store = [&info](const TlvView& tlv) { return store_cipher_field(tlv, info); };
  const auto complain = [](const TlvView& tlv) {
    if (tlv.type == Tlv::kKeyCheck) return;
    const char* what = tlv.type == Tlv::kCipherId ? "Algorithm id"
                       : tlv.type == Tlv::kKey    ? "Key seed"
                                                  : "Iv";
    CMTM_ERR("%s length error. length is [%d]!", what, length_of(tlv));
  };
  const MessageRules rules{"exchange cipher",
                           {Tlv::kCipherId, Tlv::kKey, Tlv::kIv, Tlv::kKeyCheck}};
  if (read_tlvs(tlvs, rules, store, complain)) return info;
  if (tlvs.truncated()) CMTM_ERR("Failed to decoder the exchange cipher msg TLV!");
  return std::nullopt;
}

std::optional<SynCompressionIdInfo> MMTP_API_DecoderSynCompressionID(TlvReader tlvs) {
  const MessageRules rules{"syn compression id",
                           {Tlv::kCompressionId, Tlv::kAddress, Tlv::kAddress, Tlv::kFlowPort,
                            Tlv::kFlowPort, Tlv::kTypeOfService, Tlv::kSsrc, Tlv::kPayloadType}};
  if (tlvs.unread() < rules.required.count()) {
    CMTM_ERR("Decoding TLV number is invalidation;Invalidation number is [%d]!", tlvs.unread());
    return std::nullopt;
  }
  SynCompressionIdInfo info;
  Alternating addresses(info.source, info.destination);
  Alternating ports(info.source_port, info.destination_port);
  const auto store = [&](const TlvView& tlv) {
    if (tlv.type == Tlv::kCompressionId) return store_number(tlv, info.id);
    if (tlv.type == Tlv::kAddress) return addresses.store(tlv);
    if (tlv.type == Tlv::kFlowPort) return ports.store(tlv);
    if (tlv.type == Tlv::kTypeOfService) return store_number(tlv, info.type_of_service);
    if (tlv.type == Tlv::kSsrc) return store_number(tlv, info.ssrc);
    if (tlv.type == Tlv::kPayloadType) return store_number(tlv, info.payload_type);
    return Field::kUnknown;
  };
  const auto complain = [](const TlvView& tlv) {
    if (tlv.type == Tlv::kPayloadType) {
      CMTM_ERR("Failed decode syn compression id msg TLV .Wrong length is [%d]!", length_of(tlv));
    } else {
      CMTM_ERR("Failed decode syn compression id msg TLV .Type is [%d]!", type_of(tlv));
    }
  };
  if (read_tlvs(tlvs, rules, store, complain)) return info;
  if (tlvs.truncated()) CMTM_ERR("Failed to decoder the syn compression id msg TLV!");
  return std::nullopt;
}

std::optional<SynCompressionIdInfo> MMTP_API_DecoderSynDecompressionID(TlvReader tlvs) {
  const auto info = MMTP_API_DecoderSynCompressionID(tlvs);
  if (!info) CMTM_ERR("Decoder syn decompression id msg error!");
  return info;
}

std::optional<DecompressionErrorInfo> MMTP_API_DecoderDecompressionError(TlvReader tlvs) {
  const MessageRules rules{"decompression error", {Tlv::kResult, Tlv::kCompressionId}};
  if (tlvs.unread() < rules.required.count()) {
    CMTM_ERR("Decoding TLV number is invalidation;invalidation number is [%d]!", tlvs.unread());
    return std::nullopt;
  }
  DecompressionErrorInfo info;
  const auto store = [&info](const TlvView& tlv) {
    if (tlv.type == Tlv::kResult) return store_number(tlv, info.code);
    if (tlv.type == Tlv::kCompressionId) return store_number(tlv, info.id);
    return Field::kUnknown;
  };
  const auto complain = [](const TlvView& tlv) {
    if (tlv.type != Tlv::kResult) return;
    CMTM_ERR("Response code length error length is [%d]!", length_of(tlv));
  };
  if (read_tlvs(tlvs, rules, store, complain)) return info;
  if (tlvs.truncated()) CMTM_ERR("Failed to decoder the decompression error msg TLV!");
  return std::nullopt;
}

std::optional<DnsResponseInfo> MMTP_API_DecoderDNSResponse(TlvReader tlvs) {
  DnsResponseInfo info;
  size_t count = 0;
  while (const auto tlv = tlvs.next()) {
    if (tlv->type == Tlv::kAnswerName) info.name = field_text(text_of(tlv->value));
    if (tlv->type != Tlv::kAnswerAddress) continue;

    uint32_t address = 0;
    if (store_number(*tlv, address) == Field::kWrongLength) {
      CMTM_ERR("Failed to decoder dns response msg TLV .Wrong length is [%d]!", length_of(*tlv));
      return std::nullopt;
    }
    if (count < info.addresses.size()) info.addresses[count++] = address;
  }
  if (!tlvs.truncated()) return info;
  CMTM_ERR("Failed to decoder the DNS response msg  TLV,Tlv num [%d]!", tlvs.unread());
  return std::nullopt;
}

std::optional<PortRegisterResponseInfo> MMTP_API_DecoderPortRegisterResponse(TlvReader tlvs) {
  PortRegisterResponseInfo info;
  const auto store = [&info](const TlvView& tlv) {
    if (tlv.type == Tlv::kResult) return store_number(tlv, info.result);
    if (tlv.type == Tlv::kPort) return store_number(tlv, info.port);
    return Field::kUnknown;
  };
  const auto complain = [](const TlvView& tlv) {
    CMTM_ERR("Failed to decode port register response msg TLV .Wrong length is [%d]!",
             length_of(tlv));
  };
  if (read_tlvs(tlvs, {"port register response", {}}, store, complain)) return info;
  if (tlvs.truncated()) {
    CMTM_ERR("Failed to decoder the port register response msg  TLV,Tlv num [%d]!", tlvs.unread());
  }
  return std::nullopt;
}

}  // namespace yrn
