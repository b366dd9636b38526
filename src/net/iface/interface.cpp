// Making an interface record and filling its slots.

#include "net/iface/interface.h"

#include <string>
#include <string_view>

#include "net/iface/index_table.h"
#include "net/iface/messages.h"
#include "net/iface/operations.h"
#include "net/iface/stack_interface.h"
#include "net/iface/virtual_links.h"
#include "os/memory/pool_ptr.h"

namespace yrn {
namespace {

constexpr uint32_t kMemInterface = 0x500150;

constexpr uint32_t kGigabit = 1'000'000'000;
constexpr uint32_t kTunnelMtu = 1400;
constexpr uint32_t kDefaultHoldSeconds = 10;
constexpr uint16_t kTrapsEnabled = 1;

}  // namespace

void IF_SetNameAndDescription(IFNET_S& ifnet, std::string_view name) {
  name.copy(ifnet.if_szIfName.data(), ifnet.if_szIfName.size() - 1);
  IF_FormatDefaultDescription(ifnet.if_szIfName.data(), ifnet.if_szDescript);
}

void IF_FormatDefaultDescription(const char* name, std::span<char> out) {
  if (out.empty()) return;
  const std::string_view row = IF_Message(kIfMsgDefaultDescription).english;
  const size_t at = row.find("%s");
  std::string text(row.substr(0, at));
  text.append(name).append(row.substr(at + 2));
  const size_t length = text.copy(out.data(), out.size() - 1);
  out[length] = '\0';
}

IFNET_S* IF_CreateGigabitEthernet(std::string_view name, uint32_t given_index, uint32_t position) {
  PoolPtr<IFNET_S> ifnet = make_pooled<IFNET_S>(kMemInterface);
  if (!ifnet) return nullptr;
  IF_SetNameAndDescription(*ifnet, name);
  ifnet->if_ulHwPosition = position;
  ifnet->if_ulBandwidth = kGigabit;
  ifnet->if_ulMtu = ifnet->if_ulCfgMtu = kTunnelMtu;
  ifnet->if_ulPortType = kPortTypeGigabitEthernet;
  ifnet->if_ulLinkProtocol = kLinkProtocolGigabitEthernet;
  ifnet->if_ulIfType = kIfTypeGigabitEthernet;
  ifnet->if_ulFlags = kIfBroadcast | kIfMulticast;
  IF_SetDefaultFuncs(*ifnet);

  if ((given_index != 0 ? IF_AllocGivenIfIndex(*ifnet, given_index) : IF_AllocIfIndex(*ifnet)) !=
      0) {
    return nullptr;
  }
  ifnet->if_ulMainIfIndex = ifnet->if_ulTopIfIndex = ifnet->if_ulIfIndex;
  return ifnet.release();
}

void IF_SetDefaultFuncs(IFNET_S& ifnet) {
  ifnet.if_pfOutput = ifnet.if_pfLinkOutput = IF_OutputToTunnel;
  ifnet.if_pfStateNotify = ifnet.if_pfSavedStateNotify = IF_StateNotify;
  ifnet.if_pfGetInput = ifnet.if_pfSavedGetInput = IF_GetInputFunc;
  ifnet.if_pfSendNext = IF_SendNext;
  ifnet.if_pfTransmit = IF_Transmit;
  ifnet.if_pfDrvTransmit = IF_DrvTransmitDrop;
  ifnet.if_pfIoctl = IF_Ioctl;
  ifnet.if_pfLinkCtl = IF_NullFunc;
  ifnet.if_pfDrvIoctl = kIfDefaultDrvIoctl;
  ifnet.if_pfIoctlExt = IF_NullFunc;
  ifnet.if_pfSpare = IF_NullFunc;

  ifnet.if_pfUpperNotify = IF_VLinkNotify;
  ifnet.if_pfShutdown = IF_Shutdown;
  ifnet.if_pfUndoShutdown = IF_UndoShutdown;
  ifnet.if_pfDelete = IF_Delete;

  ifnet.if_ulHoldTime = kDefaultHoldSeconds;
  ifnet.if_usTrapSwitch = kTrapsEnabled;
  ifnet.if_ulBandwidthKbps = ifnet.if_ulBandwidth / 1000;
}

IFNET_S& IF_RestoreFuncs(IFNET_S& ifnet) {
  if (ifnet.if_pfGetInput == IF_GetInputFunc) ifnet.if_pfGetInput = ifnet.if_pfSavedGetInput;
  if (ifnet.if_pfOutput == IF_OutputToTunnel) ifnet.if_pfOutput = ifnet.if_pfLinkOutput;
  if (ifnet.if_pfStateNotify == IF_StateNotify) {
    ifnet.if_pfStateNotify = ifnet.if_pfSavedStateNotify;
  }
  return ifnet;
}

}  // namespace yrn
