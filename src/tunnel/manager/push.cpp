#include "tunnel/manager/push.h"

#include "base/slot.h"
#include "log/log.h"
#include "os/error.h"

namespace yrn {
namespace {

using PushSlot = Slot<void(const EncoderTLVInfo*, uint32_t)>;

struct Listeners {
  PushSlot mdm;
  PushSlot kestramor;
};
constinit Listeners listeners;

}  // namespace

uint32_t YRN_API_RegisterProcessFuction(PushCallback callback) {
  if (callback == nullptr) return VOS_ERR;
  listeners.mdm.set(callback);
  CMTM_NOTICE("YRN register process fuction OK!");
  return VOS_OK;
}

uint32_t YRN_API_SetKestramorMsgCallback(PushCallback callback) {
  if (callback == nullptr) return VOS_ERR;
  listeners.kestramor.set(callback);
  return VOS_OK;
}

uint32_t deliver_push(MessageType type, TlvReader tlvs) {
  const PushSlot& listener = type == MessageType::kMdmPush ? listeners.mdm : listeners.kestramor;
  if (!listener) return VOS_OK;

  const uint32_t count = tlvs.unread();
  const auto tlv = tlvs.next();
  if (!tlv) {
    CMTM_ERR("Failed to decoder the MDM push msg");
    return VOS_ERR;
  }
  EncoderTLVInfo first{static_cast<uint16_t>(tlv->type), static_cast<uint16_t>(tlv->value.size())};
  std::ranges::copy(tlv->value, first.value.begin());
  listener(&first, count);
  return VOS_OK;
}

}  // namespace yrn
