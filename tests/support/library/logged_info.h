// The items that reached the information center's log queue, for tests that run without its task.

#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "log/info_item.h"
#include "log/info_queues.h"

namespace yrn::test {

inline constexpr uint32_t kAnyInfoId = 0;

// Takes every waiting item and gives each one's first string, up to its NUL: of every item, or of
// those with the information id.
inline std::vector<std::string> take_logged_info_texts(uint32_t id = kAnyInfoId) {
  std::vector<std::string> texts;
  while (InfoItem item = take_info_item(InfoKind::kLog)) {
    InfoType type{};
    std::vector<uint8_t> value;
    if ((id == kAnyInfoId || IC_GetInfoId(item) == id) &&
        IC_GetInfoParam(item, 0, type, value) == 0) {
      texts.emplace_back(value.begin(), std::find(value.begin(), value.end(), 0));
    }
    IC_FreeInfo(item);
  }
  return texts;
}

}  // namespace yrn::test
