// The Chinese texts as iconv reads back their GBK form, for a test to compare with their sources.

#pragma once

#include <string>
#include <vector>

#include "base/gbk.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn::test {

inline std::vector<std::string> through_iconv(const std::vector<std::string>& sources) {
  std::string all;
  for (const std::string& source : sources) all += to_gbk(source) + std::string(1, '\0');
  const TempDir directory;
  write_file(directory / "gbk", all);
  const std::string utf8 = must_run("iconv -f GBK -t UTF-8 " + directory / "gbk");
  std::vector<std::string> converted;
  for (size_t start = 0; start < utf8.size();) {
    const size_t end = utf8.find('\0', start);
    converted.push_back(utf8.substr(start, end - start));
    start = end + 1;
  }
  return converted;
}

}  // namespace yrn::test
