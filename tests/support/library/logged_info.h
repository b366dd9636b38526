// The items that reached the information center's log queue, for tests that run without its task.

#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "log/info_item.h"
#include "log/info_queues.h"

namespace yrn::test {

// Takes every waiting item and gives each one's first string, up to its NUL.
inline std::vector<std::string> take_logged_info_texts() {
  std::vector<std::string> texts;
  while (InfoItem item = take_info_item(InfoKind::kLog)) {
    InfoType type{};
    std::vector<uint8_t> value;
    if (IC_GetInfoParam(item, 0, type, value) == 0) {
      texts.emplace_back(value.begin(), std::find(value.begin(), value.end(), 0));
    }
    IC_FreeInfo(item);
  }
  return texts;
}

}  // namespace yrn::test
