#include "os/dated_name.h"

#include <algorithm>

#include "host/file.h"
#include "os/system_time.h"

namespace yrn {

std::string unused_dated_name(const std::function<std::string(VOS_DATE_S, VOS_TIME_S)>& path_at,
                              std::span<const std::string> reserved) {
  uint64_t seconds = 0;
  VOS_TmSince1970(seconds);
  for (;; ++seconds) {
    VOS_DATE_S date;
    VOS_TIME_S time;
    VOS_Sec64ToDateTime(seconds, date, time);
    std::string path = path_at(date, time);
    if (std::ranges::count(reserved, path) == 0 && !host::path_exists(path)) return path;
  }
}

}  // namespace yrn
