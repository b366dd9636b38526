// The information center as its users see it. Any thread may call at any time; items sent while the
// INFO task is not running are dropped.
//
//   send_info(kPortUnreachable, {{InfoType::kIpAddr, source}, {InfoType::kUshort, port}, name});

#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "log/info_item.h"
#include "log/info_registry.h"

namespace yrn {

// Queues an item for the INFO task, without waiting: 0, or 1 when it was dropped. What the INFO
// task itself sends is dropped with 0.
uint32_t IC_SendInfo(uint32_t info_id, InfoItem item);

// A parameter for send_info: a string, or a number of any type that has up to 32 bits.
struct InfoParam {
  // NOLINTBEGIN(google-explicit-constructor): a text stands for itself in the list
  InfoParam(std::string_view value) : text(value) {}
  InfoParam(const std::string& value) : text(value) {}
  InfoParam(const char* value) : text(value) {}
  // NOLINTEND(google-explicit-constructor)
  InfoParam(InfoType number_type, uint32_t value) : type(number_type), number(value) {}

  InfoType type = InfoType::kString;
  uint32_t number = 0;
  std::string_view text;
};

// Builds an item and sends it, with the result of IC_SendInfo.
uint32_t send_info(uint32_t info_id, std::initializer_list<InfoParam> parameters);

// With 0, has the INFO task write what it has collected to the files. Does not wait for that.
void IC_RequestLogFlush(uint32_t value = 0);

// The directory of the log files; at first the host program's. Setting it gives 0, or 1 for null or
// a path of 512 characters or more.
uint32_t IC_SetOutputLogPath(const char* path);
std::string IC_GetOutputLogPath();

struct InfoCounts {
  uint32_t sent;
  uint32_t received;
  uint32_t dropped;        // anywhere, for any reason
  uint32_t logs_dropped;   // at a full queue
  uint32_t traps_dropped;  // likewise
};
InfoCounts info_counts();

}  // namespace yrn
