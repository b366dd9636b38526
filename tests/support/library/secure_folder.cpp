#include "support/library/secure_folder.h"

#include <sched.h>
#include <sys/mount.h>

#include <array>
#include <filesystem>

#include "files/calls.h"
#include "files/settings.h"
#include "os/kernel/sdk_state.h"

namespace yrn::test {

namespace fs = std::filesystem;

void SecureFolderTest::SetUp() {
  fs::create_directory(work);
  sdk_state().environment = EnvironmentState::kReady;
  ASSERT_EQ(YRN_API_FileEncInitEnv(work.c_str()), 0);
  ASSERT_EQ(YRN_API_SetSteadyKey(kFileUser, kFileTerminal), 0);
}

void SecureFolderTest::TearDown() {
  YRN_API_FileEncCleanEnv();
  if (!mounted_.empty()) umount2(mounted_.c_str(), MNT_DETACH);
}

void SecureFolderTest::limit_device(size_t bytes, const std::string& folder) {
  fs::create_directories(folder);
  ASSERT_EQ(unshare(CLONE_NEWNS), 0);
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  const std::string options = "size=" + std::to_string(bytes);
  ASSERT_EQ(mount("small", folder.c_str(), "tmpfs", 0, options.c_str()), 0);
  mounted_ = folder;
}

void SecureFolderTest::fill_device(size_t spare) const {
  write_file(secure("ballast"), std::string(fs::space(work).available - spare, 'x'));
}

void SecureFolderTest::free_device() const { fs::remove(secure("ballast")); }

std::string host_path_of(const std::string& plain_path) {
  std::array<char, kFsmMaxPath + 1> path{};
  EXPECT_EQ(YRN_API_GetEncFilePath(plain_path.c_str(), path.data(), path.size()), 0);
  return path.data();
}

bool store_file(const std::string& path, std::string_view content, const char* mode) {
  FsmFileHandle* file = yrn_fopen(path.c_str(), mode);
  if (file == nullptr) return false;
  const auto size = static_cast<uint32_t>(content.size());
  const bool written = yrn_fwrite(content.data(), 1, size, file) == size;
  return yrn_fclose(file) == 0 && written;
}

std::optional<std::string> load_file(const std::string& path) {
  FsmFileHandle* file = yrn_fopen(path.c_str(), "rn");
  if (file == nullptr) return std::nullopt;
  uint32_t size = 0;
  yrn_fgetsize(file, &size);
  std::string content(size, '\0');
  const bool whole = yrn_fread(content.data(), 1, size, file) == size;
  if (yrn_fclose(file) != 0 || !whole) return std::nullopt;
  return content;
}

}  // namespace yrn::test
