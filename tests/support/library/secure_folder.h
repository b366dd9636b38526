// The encrypted-file layer, started on a scratch directory with the steady key set.

#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace yrn::test {

inline constexpr const char* kFileUser = "alice";
inline constexpr const char* kFileTerminal = "t-1";

class SecureFolderTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A plain path below the work path, and one outside it.
  std::string secure(std::string_view name) const { return work + "/" + std::string(name); }
  std::string outside(std::string_view name) const { return scratch / name; }

  // Makes the work path, or another folder, a file system of this size, seen only by the calling
  // thread and those that it starts.
  void limit_device(size_t bytes) { limit_device(bytes, work); }
  void limit_device(size_t bytes, const std::string& folder);
  // Takes all but about `spare` bytes of its room; and gives the room back.
  void fill_device(size_t spare = 0) const;
  void free_device() const;

  TempDir scratch;
  const std::string work = scratch / "work";

 private:
  std::string mounted_;
};

std::string host_path_of(const std::string& plain_path);

// Whole files through the layer's stream calls.
bool store_file(const std::string& path, std::string_view content, const char* mode = "w");
std::optional<std::string> load_file(const std::string& path);

}  // namespace yrn::test
