// Which paths are secure, how they are stored, and the directory calls.

#include <gmock/gmock.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "files/calls.h"
#include "files/names.h"
#include "files/settings.h"
#include "support/library/secure_folder.h"

namespace yrn {
namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::MatchesRegex;
using testing::StartsWith;
using testing::UnorderedElementsAre;

using Folders = SecureFolderTest;

// A directory's name ends in a slash.
std::vector<std::string> list(const std::string& path) {
  std::vector<std::string> names;
  FsmDirHandle* directory = yrn_opendir(path.c_str());
  while (const FsmDirEntry* entry = yrn_readdir(directory)) {
    names.push_back(std::string(entry->name.data()) +
                    (entry->type == FsmEntryType::kFolder ? "/" : ""));
  }
  EXPECT_EQ(yrn_errno(), kFsmEnd);
  EXPECT_EQ(yrn_closedir(directory), 0);
  return names;
}

TEST_F(Folders, ATreeIsMadeListedRenamedAndRemovedUnderEncipheredNames) {
  ASSERT_EQ(yrn_mkdirs(secure("my plans//year 1/q.1/").c_str()), 0);
  EXPECT_EQ(yrn_mkdir(secure("my plans").c_str()), 0);
  EXPECT_EQ(yrn_mkdir(secure("no/parent").c_str()), -1);
  ASSERT_TRUE(store_file(secure("my plans/a rather long name.txt"), "one"));
  ASSERT_TRUE(store_file(secure("my plans/year 1/q.1/b.txt"), "two"));
  EXPECT_THAT(list(work), UnorderedElementsAre("./", "../", "my plans/"));
  EXPECT_THAT(list(secure("my plans")),
              UnorderedElementsAre("./", "../", "year 1/", "a rather long name.txt"));

  ASSERT_EQ(yrn_rename(secure("my plans/year 1").c_str(), secure("year 2").c_str()), 0);
  EXPECT_EQ(yrn_access(secure("my plans/year 1").c_str(), 0), -1);
  EXPECT_EQ(load_file(secure("year 2/q.1/b.txt")), "two");
  for (const auto& entry : fs::recursive_directory_iterator(work)) {
    EXPECT_THAT(entry.path().filename(), MatchesRegex("([-+A-Za-z0-9]{22}=|[-+A-Za-z0-9]{43})="));
  }

  EXPECT_EQ(yrn_remove(secure("my plans").c_str()), -1);
  EXPECT_EQ(yrn_remove(secure("my plans/a rather long name.txt").c_str()), 0);
  EXPECT_EQ(yrn_rmdir(secure("my plans").c_str()), 0);
  EXPECT_EQ(yrn_rmdir(secure("year 2").c_str()), 0);
  EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(Folders, RenameReplacesNothingAndRemovalFollowsNoLink) {
  ASSERT_EQ(yrn_mkdir(secure("d").c_str()), 0);
  ASSERT_TRUE(store_file(secure("d/a"), "a"));
  ASSERT_TRUE(store_file(secure("d/b"), "b"));
  EXPECT_EQ(yrn_rename(secure("d/a").c_str(), secure("d/b").c_str()), -1);
  EXPECT_EQ(load_file(secure("d/b")), "b");

  fs::create_directory(outside("kept"));
  write_file(outside("kept/file"), "kept");
  fs::create_directory_symlink(outside("kept"), host_path_of(secure("d/link")));
  EXPECT_EQ(yrn_rmdir(secure("d").c_str()), 0);
  EXPECT_EQ(read_file(outside("kept/file")), "kept");
}

TEST_F(Folders, StatGivesThePlaintextSize) {
  ASSERT_TRUE(store_file(secure("f"), std::string(100, 'x')));
  FsmStat status;
  ASSERT_EQ(yrn_stat(secure("f").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.mode));
  EXPECT_EQ(status.size, 100);
  EXPECT_NE(status.modification_time, 0);

  ASSERT_EQ(yrn_stat(work.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.mode));
  EXPECT_EQ(status.size, UINT32_MAX);
  EXPECT_EQ(yrn_stat(secure("missing").c_str(), &status), -1);
}

TEST_F(Folders, AForeignNameIsListedAsItIsOrFailsOnlyItsOwnRead) {
  for (const char* name : {"readme", "note", "twenty-four letters.long"})
    write_file(secure(name), "");
  FsmDirHandle* directory = yrn_opendir(work.c_str());
  std::vector<std::string> seen;
  for (int read = 0; read < 6; ++read) {
    const FsmDirEntry* entry = yrn_readdir(directory);
    seen.push_back(entry != nullptr ? entry->name.data() : std::to_string(yrn_errno()));
  }
  EXPECT_THAT(seen, UnorderedElementsAre(".", "..", "readme", "note", "-12", "2"));
  yrn_closedir(directory);
}

TEST_F(Folders, OnlyWhatLiesBelowTheWorkPathIsMapped) {
  for (const std::string& path : {work, work + "/", work + "2/a", outside("a")}) {
    EXPECT_EQ(host_path_of(path), path);
  }
  ASSERT_TRUE(store_file(outside("a"), "in the clear"));
  EXPECT_EQ(read_file(outside("a")), "in the clear");
}

// The test reads a path as the host does, without following links.
TEST_F(Folders, EverySpellingOfASecurePathIsStoredEnciphered) {
  fs::create_directory(outside("x"));
  const std::pair<std::string, std::string> secure_spellings[] = {
      {"/" + work + "/a", "a"},
      {outside("x/../work/b"), "b"},
      {work + "//./c", "c"},
      {work + "/d/../e", "e"},
  };
  for (const auto& [path, name] : secure_spellings) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(store_file(path, "secret"));
    EXPECT_EQ(host_path_of(path), host_path_of(secure(name)));
    EXPECT_NE(host_path_of(path), secure(name));
    EXPECT_FALSE(fs::exists(secure(name)));
    EXPECT_EQ(read_file(host_path_of(secure(name))).size(), 16 + 88);
    EXPECT_EQ(load_file(secure(name)), "secret");
  }
  for (const std::string& path : {work + "/../clear", work + "/f/../..//clear"}) {
    EXPECT_EQ(host_path_of(path), path);
  }
  EXPECT_EQ(host_path_of(work + "/./"), work + "/");
}

TEST_F(Folders, ANameOrPathThatIsTooLongIsRefusedNotCut) {
  std::string stored;
  std::string plain;
  ASSERT_EQ(FSM_Tool_EncFolder(std::string(368, 'n'), stored), 0);
  ASSERT_EQ(FSM_Tool_DecFolder(stored, plain), 0);
  EXPECT_EQ(plain, std::string(368, 'n'));

  const std::pair<std::string, int32_t> cases[] = {
      {secure(std::string(369, 'n')), kFsmBadName},
      {secure(std::string(177, 'n')), kFsmHostFailed},
      {secure("a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u"), kFsmBadLength},
      {outside(std::string(511, '/') + "a"), kFsmBadLength},
  };
  for (const auto& [path, reason] : cases) {
    EXPECT_EQ(yrn_mkdir(path.c_str()), -1);
    EXPECT_EQ(yrn_errno(), reason) << path;
  }
  char small[20];
  EXPECT_EQ(YRN_API_GetEncFilePath(secure("a").c_str(), small, sizeof small), kFsmBadLength);
}

TEST_F(Folders, TheJudgeEnciphersNamesButNotContent) {
  YRN_API_SetJudgePathCallBack([](const char* path, uint32_t) -> const char* {
    if (std::strstr(path, "astray") != nullptr) return "not in the path";
    const char* vault = std::strstr(path, "/vault/");
    return vault != nullptr ? vault + std::strlen("/vault/") : nullptr;
  });
  fs::create_directory(outside("vault"));
  ASSERT_TRUE(store_file(outside("vault/a"), "in the clear"));
  const std::string name = fs::path(host_path_of(secure("a"))).filename();
  EXPECT_NE(name, "a");
  EXPECT_EQ(read_file(outside("vault/" + name)), "in the clear");
  EXPECT_THAT(list(outside("vault")), UnorderedElementsAre("./", "../", "a"));
  EXPECT_EQ(host_path_of(outside("astray")), outside("astray"));
}

TEST_F(Folders, TheKeyCallbackDecidesOnContentAnywhere) {
  YRN_API_SetFileKeyCallBack([](const char* path, FsmKeyParam* param) {
    *param = {.flag = std::strstr(path, "/own") != nullptr ? 7 : 0, .key = {9}};
    return std::strstr(path, "/layer") != nullptr ? 1 : 0;
  });
  for (const std::string& path : {secure("clear"), outside("own"), outside("layer")}) {
    ASSERT_TRUE(store_file(path, "text"));
    EXPECT_EQ(load_file(path), "text");
  }
  EXPECT_EQ(read_file(host_path_of(secure("clear"))), "text");
  EXPECT_EQ(read_file(outside("own")).substr(16 + 40, 12), std::string(12, '\xFF'));
  EXPECT_EQ(read_file(outside("layer")).substr(16 + 40, 12), std::string(12, '\0'));
}

TEST_F(Folders, ASandboxMirrorsTheRealDirectories) {
  ASSERT_NO_FATAL_FAILURE(limit_device(1 << 20));  // for its private mounts
  ASSERT_EQ(mount("sandbox", "/mnt", "tmpfs", 0, nullptr), 0);
  fs::create_directories("/mnt/sdcard/sandbox/app");
  LockedFsmState()->sandbox_name = "app";

  ASSERT_TRUE(store_file(secure("f"), "text"));
  EXPECT_THAT(host_path_of(secure("f")), StartsWith("/mnt/sdcard/sandbox/app" + work + "/"));
  EXPECT_EQ(load_file(secure("f")), "text");
  EXPECT_TRUE(fs::is_empty(work));
}

}  // namespace
}  // namespace yrn
