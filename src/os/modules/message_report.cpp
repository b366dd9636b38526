// The display of the message pool.

#include <algorithm>
#include <cinttypes>

#include "base/format.h"
#include "os/config.h"
#include "os/cpu_ticks.h"
#include "os/global_section.h"
#include "os/modules/message_units.h"
#include "os/modules/registry.h"
#include "os/print.h"

namespace yrn {
namespace {

void print_usage() {
  const auto total = static_cast<uint32_t>(MSG_GetUnitTable().size());
  const uint32_t free = MSG_GetFreeUnitNum();
  vos_printf("\r\nmsg units total count:%d", total);
  vos_printf("\r\nmsg units used count:%d", total - free);
  vos_printf("\r\nmsg used percent:%d%%", total != 0 ? 100 - free * 100 / total : 0);
}

// No message has an age while no CPU tick rate is set.
bool is_older(uint32_t unit, uint32_t seconds) {
  const auto age = VOS_CpuTickToVosTick(OSAL_GetCpuTick() - MSG_GetUnitStamp(unit));
  return age && age->ticks / vos_config().ticks_per_second > seconds;
}

void print_if_selected(uint32_t unit, MessageReport kind, uint32_t argument) {
  VOS_MSG_HEAD_S& message = message_in_unit(unit);
  if (kind == MessageReport::kFromSender && message.sender_pid == argument) {
    vos_printf("Sender   CPU ID or BID is %d\r\n", message.sender_cpu);
    vos_printf("Receiver CPU ID or BID is %d\r\n", message.receiver_cpu);
    vos_printf("Receiver PID is %d\r\n", message.receiver_pid);
  } else if (kind == MessageReport::kToReceiver && message.receiver_pid == argument) {
    vos_printf("Sender CPU ID or BID is %d\r\n", message.sender_cpu);
    vos_printf("Receiverr CPU ID or BID is %d\r\n", message.receiver_cpu);
    vos_printf("Sender PID is %d\r\n", message.sender_pid);
  } else if (kind == MessageReport::kOlderThan && is_older(unit, argument)) {
    vos_printf("Sender CPU ID or BID is %d\r\nSender PID is %d\r\n", message.sender_cpu,
               message.sender_pid);
    vos_printf("Receiverr CPU ID or BID is %d\r\nReceiver PID is %d\r\n", message.receiver_cpu,
               message.receiver_pid);
  } else {
    return;
  }
  const auto address = reinterpret_cast<uintptr_t>(message.data());
  vos_printf("The message address is 0x%s\r\n", format_text("%" PRIxPTR, address).c_str());
}

void print_messages(MessageReport kind, uint32_t argument) {
  for (uint32_t unit = 0; unit < MSG_GetUnitTable().size(); ++unit) {
    const UnitStatus status = MSG_GetUnitStatus(unit);
    if (status >= UnitStatus::kAllocated && status <= UnitStatus::kReceived) {
      print_if_selected(unit, kind, argument);
    }
  }
}

}  // namespace

void MSG_ShowMsgInfo(MessageReport kind, uint32_t argument) {
  const GlobalSection section;
  vos_printf("\r\n**************** message info ****************");
  const bool by_pid = kind == MessageReport::kFromSender || kind == MessageReport::kToReceiver;
  if (by_pid && argument > kPidCount) {
    vos_printf("\r\n Input Arguments Error\r\n");
    return;
  }
  if (kind == MessageReport::kUsage) {
    print_usage();
  } else if (kind == MessageReport::kBadUnits) {
    const auto bad = std::ranges::count(MSG_GetUnitTable(), UnitStatus::kBad, &MessageUnit::status);
    vos_printf("\r\nbad units count:%d", static_cast<uint32_t>(bad));
  } else {
    print_messages(kind, argument);
  }
  vos_printf("\r\n**********************************************\r\n");
}

}  // namespace yrn
