// The watch log, switched on.

#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/watchlog/settings.h"
#include "support/library/gateway_files.h"

namespace yrn::test {

// The folder does not exist yet.
class WatchLogTest : public GatewayFilesTest {
 protected:
  WatchLogTest() {
    set_watch_log_folder(folder);
    EXPECT_EQ(YRN_API_SetWatchLogState(1), 0U);
  }

  // The plain content of each file in the folder, in the order of their names.
  std::vector<std::string> log_files() const {
    std::error_code no_folder;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, no_folder)) {
      files.push_back(entry.path());
    }
    std::ranges::sort(files);
    for (std::string& file : files) file = load_file(file).value_or("unreadable");
    return files;
  }

  const std::string folder = scratch / "logs/watch/";
};

}  // namespace yrn::test
