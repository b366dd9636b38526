#include "tunnel/manager/key_exchange.h"

#include "log/log.h"
#include "os/error.h"
#include "tunnel/crypto/packet_cipher.h"
#include "tunnel/manager/control.h"

namespace yrn {
namespace {

bool take_new_key(TlvReader tlvs) {
  const auto cipher = MMTP_API_DecoderExchangeCipher(tlvs);
  if (!cipher) {
    CMTM_WARN("Decode exchange cipher msg error!");
    return false;
  }
  CMTM_NOTICE("Exchange crypto id is [%u]!", cipher->algorithm_id);
  if (install_data_key(*cipher) != VOS_OK) {
    CMTM_WARN("UDPS exchange key error:cipher id is [%u]!", cipher->algorithm_id);
    return false;
  }
  return true;
}

uint32_t CMTM_SendExchangeCipherResponseMsg(MmtpResult code) {
  const uint32_t result = send_control_message(MessageType::kExchangeCipherResponse,
                                               MMTP_API_EncoderExchangeCipherResponse(code));
  if (result == VOS_OK) {
    CMTM_NOTICE("Send exchange cipher response msg ok,response code is [%d]!",
                static_cast<int>(code));
  }
  return result;
}

}  // namespace

uint32_t install_data_key(const ExchangeCipherInfo& cipher) {
  return CMTM_UdpsKeyUpdate({cipher.key, cipher.iv, cipher.algorithm_id}, cipher.key_check);
}

void CMTM_ProcExchangeCipherMsg(TlvReader tlvs) {
  const bool taken = take_new_key(tlvs);
  const MmtpResult code = taken ? MmtpResult::kOk : MmtpResult::kKeyRefused;
  if (CMTM_SendExchangeCipherResponseMsg(code) != VOS_OK) {
    CMTM_WARN("Send exchange cipher response msg error when update %s!",
              taken ? "successful" : "unsuccessful");
  }
  if (taken) CMTM_NOTICE("Udp key exchange update ok!");
}

}  // namespace yrn
