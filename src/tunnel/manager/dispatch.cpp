#include "tunnel/manager/dispatch.h"

#include <algorithm>
#include <array>

#include "log/log.h"
#include "os/error.h"
#include "tunnel/manager/control.h"
#include "tunnel/manager/key_exchange.h"
#include "tunnel/manager/login.h"
#include "tunnel/manager/names.h"
#include "tunnel/manager/ports.h"
#include "tunnel/manager/push.h"
#include "tunnel/manager/resume.h"
#include "tunnel/manager/teardown.h"
#include "tunnel/udp/rtp_sessions.h"

namespace yrn {
namespace {

// A message being handled, with the lock that keeps its tunnel from ending meanwhile.
struct Received {
  TunnelLock lock;
  TunnelMsgHdr header;
  TlvReader tlvs;
  uint32_t result = VOS_OK;
};

void on_register_response(Received& message) {
  CMTM_ProcTunnelRegisterResponseMsg(std::move(message.lock), message.header, message.tlvs);
}

void on_resume_response(Received& message) {
  CMTM_ProcTunnelResumeResponseMsg(std::move(message.lock), message.header, message.tlvs);
}

void CMTM_ProcTunnelCloseRequestMsg(Received& message) {
  CMTM_SendTunnelCloseResponseMsg();
  CMTM_NOTICE("Process close request msg ok!");
  CMTM_RestoreEnv(std::move(message.lock), YRN_TUNNEL_ERR_KICKED);
}

// The destroy that sent the request does the restore.
void CMTM_ProcTunnelCloseResponseMsg(Received& /*message*/) {
  CMTM_NOTICE("Process close response msg ok!");
}

void on_exchange_cipher(Received& message) { CMTM_ProcExchangeCipherMsg(message.tlvs); }

void on_compression_id(Received& message) {
  CMTM_ProcSynCompressionIDMsg(std::move(message.lock), message.tlvs);
}

void on_decompression_id(Received& message) {
  CMTM_ProcSynDecompressionIDMsg(std::move(message.lock), message.tlvs);
}

void on_decompression_error(Received& message) { CMTM_ProcDecompressionErrMsg(message.tlvs); }

void on_dns_response(Received& message) {
  message.lock.unlock();
  if (CMTM_ProcDNSResponseMsg(message.tlvs) != VOS_OK) CMTM_ERR("proc DNS response error!");
}

void on_push(Received& message) {
  message.lock.unlock();
  message.result = deliver_push(message.header.type, message.tlvs);
}

void on_port_response(Received& message) {
  const bool registered = message.header.type == MessageType::kPortRegisterResponse;
  const PortAction action = registered ? PortAction::kRegister : PortAction::kUnregister;
  if (CMTM_ProcPortRegisterResponseMsg(message.tlvs, action) != VOS_OK) {
    CMTM_ERR("Failure to proc port %s response!", registered ? "register" : "unregister");
  }
}

struct Handler {
  MessageType type;
  const char* name;
  void (*handle)(Received&);
};

constexpr auto kHandlers = std::to_array<Handler>({
    {MessageType::kRegisterResponse, "tunnel register response msg", on_register_response},
    {MessageType::kResumeResponse, "tunnel resume response MSG", on_resume_response},
    {MessageType::kCloseRequest, "tunnel close request msg", CMTM_ProcTunnelCloseRequestMsg},
    {MessageType::kCloseResponse, "tunnel close response msg", CMTM_ProcTunnelCloseResponseMsg},
    {MessageType::kExchangeCipher, "cipher exchange msg", on_exchange_cipher},
    {MessageType::kSynCompressionId, "compress id syn msg", on_compression_id},
    {MessageType::kSynDecompressionId, "decompress id syn msg", on_decompression_id},
    {MessageType::kDecompressionError, "decompress error msg", on_decompression_error},
    {MessageType::kDnsResponse, "DNS reponse msg", on_dns_response},
    {MessageType::kMdmPush, "mdm msg", on_push},
    {MessageType::kKestramorPush, "Kestramor Message", on_push},
    {MessageType::kPortRegisterResponse, "port register response msg", on_port_response},
    {MessageType::kPortUnregisterResponse, "port unregister response msg", on_port_response},
});

}  // namespace

uint32_t CMTM_ProcMmtpCtrlMsg(ByteView message) {
  const auto header = MMTP_API_DecoderMsgHdr(message);
  if (!header) {
    CMTM_ERR("Decode MMTP control msg header Error!");
    return VOS_ERR;
  }
  const auto* handler = std::ranges::find(kHandlers, header->type, &Handler::type);
  if (handler == kHandlers.end()) {
    CMTM_WARN("Unknown MMTP msg type[%d]!", static_cast<int>(header->type));
    return VOS_ERR;
  }

  Received received{TunnelLock(), *header, {message.subspan(kMmtpHeaderSize), header->tlv_count}};
  // What comes before the register request can only be a straggler of the last tunnel.
  if (!received.lock.live() || tunnel().stage < LoginStage::kRegistering) return VOS_ERR;
  CMTM_NOTICE("Process %s!", handler->name);
  handler->handle(received);
  return received.result;
}

}  // namespace yrn
