#include <dirent.h>
#include <gmock/gmock.h>

#include <filesystem>

#include "files/host_calls.h"
#include "files/keys/key_tools.h"
#include "files/names.h"
#include "files/plain_names.h"
#include "support/library/gateway_files.h"

namespace yrn {
namespace {

namespace fs = std::filesystem;
using PathTools = test::GatewayFilesTest;

TEST_F(PathTools, ATreeIsRemovedUpToFiftyFoldersAndLinksAreNotFollowed) {
  fs::create_directory(scratch / "outside");
  test::write_file(scratch / "outside/kept", "x");
  const auto remove_tree_of = [&](int folders) {
    for (int folder = 1; folder < folders; ++folder) {
      const std::string path = scratch / ("tree/" + std::to_string(folder));
      fs::create_directories(path);
      fs::create_directory_symlink(scratch / "outside", path + "/link");
    }
    return yrn_rmdir((scratch / "tree").c_str());
  };
  EXPECT_EQ(remove_tree_of(50), 0);
  EXPECT_FALSE(fs::exists(scratch / "tree"));
  EXPECT_EQ(remove_tree_of(51), -1);
  EXPECT_EQ(yrn_errno(), kFsmTooManyFolders);
  EXPECT_EQ(yrn_rmdir((scratch / "tree").c_str()), 0);
  EXPECT_TRUE(fs::exists(scratch / "outside/kept"));
}

TEST_F(PathTools, StoredPathsAreReadBack) {
  std::string plain;
  for (const std::string& path : {secure("a/b.txt"), scratch / "elsewhere/c.txt"}) {
    EXPECT_EQ(FSM_Tool_GetPlainPath(test::host_path_of(path).c_str(), plain), kFsmOk);
    EXPECT_EQ(plain, path);
  }
  EXPECT_EQ(FSM_Tool_GetFolderType(secure("a")), FsmFolderType::kOffline);

  const std::string boxed = "/mnt/sdcard/sandbox/app" + test::host_path_of(secure("a"));
  LockedFsmState()->sandbox_name = "app";
  for (const auto& [stored, path] : {std::pair(boxed, secure("a")), {"/x", "/x"}}) {
    EXPECT_EQ(FSM_Tool_GetPlainPath(stored.c_str(), plain), kFsmOk);
    EXPECT_EQ(plain, path);
  }
}

TEST_F(PathTools, NamesAreDecipheredUnderAGivenKey) {
  ASSERT_TRUE(test::store_file(secure("letter.txt"), "x", "wn"));
  test::write_file(secure("sixsix"), "x");
  std::string stored;
  ASSERT_EQ(FSM_Tool_EncFolder("first", stored), kFsmOk);
  FsmUserKey old_key;
  ASSERT_EQ(FSM_Tool_AchieveKey(old_key), kFsmOk);
  ASSERT_EQ(YRN_API_SetSteadyKey("bob", "terminal-2"), 0);

  std::string plain;
  EXPECT_EQ(FSM_Tool_DecPath("//" + stored + "/!!!!", plain, old_key), kFsmBadName);
  EXPECT_EQ(plain, "first");

  FsmDirHandle* listing = yrn_opendir(secure("").c_str());
  ASSERT_NE(listing, nullptr);
  std::vector<std::string> names;
  FsmDirEntry entry;
  while (FSM_Tool_ReadDecDir(FSM_GetDirOps(), *listing, entry, old_key) == kFsmOk) {
    names.emplace_back(entry.name.data());
  }
  yrn_closedir(listing);
  EXPECT_THAT(names, testing::UnorderedElementsAre(".", "..", "letter.txt", "sixsix"));
}

TEST(HostCalls, ACopyIsExactOrFails) {
  const test::TempDir dir;
  const std::string content = test::to_text(test::pattern(3000));
  const std::string source = dir / "source";
  const std::string target = dir / "target";
  test::write_file(source, content);
  test::write_file(target, content + "and more");
  EXPECT_TRUE(FSM_Tool_LibcCopyFile(source.c_str(), target.c_str()));

  EXPECT_FALSE(FSM_Tool_LibcCopyFile(source.c_str(), "/dev/full"));
  for (const std::string& bad_source : {target, dir.path(), dir / "missing"}) {
    EXPECT_FALSE(FSM_Tool_LibcCopyFile(bad_source.c_str(), target.c_str())) << bad_source;
  }
  EXPECT_EQ(test::read_file(target), content);

  dirent** names = nullptr;
  const int count = scandir(dir.path().c_str(), &names, nullptr, nullptr);
  EXPECT_FALSE(FSM_Tool_LibcFreeDirent(names, -1));
  EXPECT_TRUE(FSM_Tool_LibcFreeDirent(names, count));
}

}  // namespace
}  // namespace yrn
