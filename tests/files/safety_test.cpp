// Conversions, and the failures that must not cost a file.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

#include "files/calls.h"
#include "files/file_io.h"
#include "files/replacement.h"
#include "files/settings.h"
#include "support/client/held_descriptors.h"
#include "support/library/secure_folder.h"
#include "support/pattern.h"

namespace yrn {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Fails every write at or beyond an offset, also one over bytes that exist.
class WriteLimit {
 public:
  explicit WriteLimit(rlim_t offset) {
    EXPECT_NE(std::signal(SIGXFSZ, SIG_IGN), SIG_ERR);
    getrlimit(RLIMIT_FSIZE, &usual_);
    const rlimit lowered{offset, usual_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  WriteLimit(const WriteLimit&) = delete;
  WriteLimit& operator=(const WriteLimit&) = delete;
  ~WriteLimit() { setrlimit(RLIMIT_FSIZE, &usual_); }

 private:
  rlimit usual_{};
};

class Safety : public SecureFolderTest {
 protected:
  ptrdiff_t files_on_disk() const { return std::distance(fs::directory_iterator(work), {}); }

  const std::string path = secure("file");
  const std::string content = to_text(pattern(20001));
};

TEST_F(Safety, APlainFileIsConvertedOnceInAnyMode) {
  const std::function<FsmFileHandle*()> opens[] = {
      [&] { return yrn_fopen(path.c_str(), "r"); },
      [&] { return yrn_fopen(path.c_str(), "a"); },
      [&] { return yrn_open(path.c_str(), O_RDONLY, kFsmNoWatchRecord); },
      [&] { return yrn_open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, kFsmNoWatchRecord); },
  };
  const std::string host = host_path_of(path);
  const auto rights = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  const HeldDescriptors descriptors;
  for (const size_t size : {1, 87, 88, 16384, 20001, 32768}) {
    for (const auto& open : opens) {
      SCOPED_TRACE(testing::Message() << size << " bytes, open " << &open - opens);
      const std::string plain = to_text(pattern(size));
      write_file(host, plain);
      fs::permissions(host, rights);

      FsmFileHandle* file = open();
      std::string seen(size, '?');
      EXPECT_EQ(yrn_read(file, seen.data(), size), size);
      EXPECT_TRUE(seen == plain);
      ASSERT_EQ(yrn_fclose(file), 0);

      const std::string stored = read_file(host);
      EXPECT_EQ(stored.size(), (size + 15) / 16 * 16 + 88);
      EXPECT_TRUE(load_file(path) == plain);
      EXPECT_TRUE(read_file(host) == stored);
      EXPECT_EQ(fs::status(host).permissions(), rights);
    }
  }
  EXPECT_EQ(files_on_disk(), 1);
  EXPECT_TRUE(descriptors.given_back());
}

TEST_F(Safety, AConvertedFileKeepsTheAccessThatWasAskedFor) {
  write_file(host_path_of(path), "plain");
  EXPECT_FALSE(store_file(path, "x", "r"));
  EXPECT_EQ(load_file(path), "plain");

  write_file(host_path_of(path), "plain");
  EXPECT_TRUE(store_file(path, " and more", "a"));
  EXPECT_EQ(load_file(path), "plain and more");
}

TEST_F(Safety, AConversionOnAFullDeviceLeavesThePlainFile) {
  ASSERT_NO_FATAL_FAILURE(limit_device(1 << 20));
  write_file(host_path_of(path), content);
  for (const size_t spare : {0, 4096, 16384}) {
    fill_device(spare);
    EXPECT_EQ(yrn_fopen(path.c_str(), "r+"), nullptr);
    EXPECT_EQ(yrn_errno(), kFsmHostFailed);
    free_device();
    EXPECT_TRUE(read_file(host_path_of(path)) == content);
    EXPECT_EQ(files_on_disk(), 1);
  }
  EXPECT_TRUE(load_file(path) == content);
}

TEST_F(Safety, WritesOnAFullDeviceLeaveTheOldContent) {
  ASSERT_NO_FATAL_FAILURE(limit_device(4 << 20));
  const std::string more(3 << 20, 'm');
  for (const std::string& old : {std::string(), content.substr(0, 4000), content}) {
    for (const size_t spare : {0, 8192, 2 << 20}) {
      SCOPED_TRACE(testing::Message() << old.size() << " bytes, " << spare << " spare");
      ASSERT_TRUE(store_file(path, old));
      fill_device(spare);
      for (const char* mode : {"a", "r+"}) {
        EXPECT_FALSE(store_file(path, more, mode));
        EXPECT_EQ(yrn_errno(), kFsmHostFailed);
        EXPECT_TRUE(load_file(path) == old);
      }
      FsmFileHandle* file = yrn_open(path.c_str(), O_RDWR, 0);
      EXPECT_EQ(yrn_ftruncate(file, more.size()), -1);
      EXPECT_EQ(yrn_fdclose(file), 0);
      EXPECT_TRUE(load_file(path) == old);
      free_device();
    }
  }
}

TEST_F(Safety, AWriteThatBreaksOffInTheMiddleIsUndone) {
  ASSERT_TRUE(store_file(path, content));
  {
    const WriteLimit limit(10007);
    EXPECT_FALSE(store_file(path, "the whole chain follows", "r+"));
  }
  EXPECT_TRUE(load_file(path) == content);
}

TEST_F(Safety, APlainWriteThatBreaksOffCountsWhatReachedTheFile) {
  const std::function<FsmFileHandle*()> opens[] = {
      [&] { return yrn_fopen(outside("f").c_str(), "r+"); },
      [&] { return yrn_open(outside("f").c_str(), O_RDWR, 0); },
  };
  for (const auto& open : opens) {
    write_file(outside("f"), "0123456789");
    FsmFileHandle* file = open();
    ASSERT_EQ(yrn_fseek(file, 0, SEEK_END), 0);
    {
      const WriteLimit limit(50);
      EXPECT_EQ(yrn_write(file, content.data(), 100), 0);
    }
    EXPECT_EQ(yrn_errno(), kFsmHostFailed);
    EXPECT_EQ(yrn_tell(file), 10);
    EXPECT_EQ(yrn_lseek(file, 0, SEEK_END), 50);
    std::string seen(100, '?');
    EXPECT_EQ(yrn_lseek(file, 0, SEEK_SET), 0);
    seen.resize(yrn_read(file, seen.data(), seen.size()));
    EXPECT_EQ(seen, "0123456789" + content.substr(0, 40));
    EXPECT_EQ(yrn_fclose(file), 0);
  }
}

// Each handle knows where the file ended when it last changed it. One that is out of date gives
// way rather than write its tail, or its blocks, over what the other wrote since.
TEST_F(Safety, TwoWritersOfOneFileNeverGarbleIt) {
  const std::string more(100, 'm');
  const std::function<int32_t(FsmFileHandle*)> late_changes[] = {
      [](FsmFileHandle*) { return 0; },
      [](FsmFileHandle* file) { return yrn_fwrite("V", 1, 1, file) == 1 ? 0 : -1; },
      [](FsmFileHandle* file) { return yrn_fchsize(file, 10); },
  };
  for (const bool updater_closes_first : {false, true}) {
    for (const auto& late_change : late_changes) {
      SCOPED_TRACE(testing::Message()
                   << "change " << &late_change - late_changes
                   << (updater_closes_first ? ", updater" : ", appender") << " closes first");
      ASSERT_TRUE(store_file(path, content));
      FsmFileHandle* updater = yrn_fopen(path.c_str(), "r+");
      FsmFileHandle* appender = yrn_fopen(path.c_str(), "a");
      ASSERT_EQ(yrn_fwrite("U", 1, 1, updater), 1);
      ASSERT_EQ(yrn_fwrite(more.data(), 1, more.size(), appender), more.size());
      if (&late_change != late_changes) {
        EXPECT_EQ(late_change(updater), -1);
        EXPECT_EQ(yrn_errno(), kFsmInconsistent);
      }
      if (updater_closes_first) {
        EXPECT_EQ(yrn_fclose(updater), -1);
        EXPECT_EQ(yrn_fclose(appender), 0);
      } else {
        EXPECT_EQ(yrn_fclose(appender), 0);
        EXPECT_EQ(yrn_fclose(updater), -1);
      }
      EXPECT_TRUE(load_file(path) == "U" + content.substr(1) + more);
    }
  }
}

TEST_F(Safety, ACloseThatCannotWriteTheTailSaysSo) {
  FsmFileHandle* file = yrn_fopen(path.c_str(), "w");
  ASSERT_EQ(yrn_fwrite(content.data(), content.size(), 1, file), 1);
  {
    const WriteLimit limit(content.size());
    EXPECT_EQ(yrn_fclose(file), -1);
  }
  EXPECT_EQ(yrn_errno(), kFsmHostFailed);
  EXPECT_TRUE(load_file(path) == content);
}

TEST_F(Safety, AFailedHostCloseIsReported) {
  FsmFileHandle* file = yrn_open(path.c_str(), O_RDWR | O_CREAT, 0600);
  close(*static_cast<int*>(yrn_getrealhandle(file)));
  EXPECT_EQ(yrn_fdclose(file), -1);
  EXPECT_EQ(yrn_errno(), kFsmCloseFailed);
}

FsmKeyParam g_key_param;

TEST_F(Safety, AWrongKeyFailsTheOpenAndChangesNothing) {
  YRN_API_SetFileKeyCallBack([](const char*, FsmKeyParam* param) {
    *param = g_key_param;
    return 0;
  });
  g_key_param = {.flag = 1, .key = {1, 2, 3}};
  ASSERT_TRUE(store_file(path, content));

  g_key_param.key[31] = 1;
  EXPECT_EQ(yrn_fopen(path.c_str(), "a"), nullptr);
  EXPECT_EQ(yrn_errno(), kFsmWrongKey);
  EXPECT_EQ(yrn_open(path.c_str(), O_RDWR | O_CREAT, 0600), nullptr);
  EXPECT_EQ(yrn_errno(), kFsmWrongKey);
  EXPECT_EQ(yrn_fopen(path.c_str(), "rw"), nullptr);

  g_key_param.key[31] = 0;
  EXPECT_TRUE(load_file(path) == content);
}

TEST_F(Safety, AFileThatMovedIsNotReplacedUnderItsOldName) {
  ASSERT_TRUE(store_file(path, "first"));
  FsmFileHandle* file = yrn_fopen(path.c_str(), "r+");
  ASSERT_EQ(yrn_rename(path.c_str(), secure("moved").c_str()), 0);
  ASSERT_TRUE(store_file(path, "second"));

  const auto fill = [](FsmFileHandle& copy) { return FSM_WriteFile(copy, bytes_of("first")); };
  EXPECT_EQ(replace_content(*file, callers_key({1}), fill), kFsmHostFailed);
  EXPECT_EQ(yrn_fclose(file), 0);
  EXPECT_EQ(load_file(path), "second");
  EXPECT_EQ(load_file(secure("moved")), "first");
  EXPECT_EQ(files_on_disk(), 2);
}

TEST_F(Safety, AskingTheSizeOfAChangingFileDoesNotConvertIt) {
  FsmFileHandle* file = yrn_fopen(path.c_str(), "w");
  std::atomic<bool> done = false;
  std::thread watcher([&] {
    while (!done) yrn_getfilesize(path.c_str());
  });
  std::string written;
  for (int record = 0; record < 5000; ++record) {
    const std::string line = content.substr(record, 1 + record % 200);
    EXPECT_EQ(yrn_fwrite(line.data(), line.size(), 1, file), 1);
    written += line;
    if (record % 3 == 2) {
      written.resize(written.size() - line.size());
      EXPECT_EQ(yrn_fchsize(file, written.size()), 0);
    }
  }
  done = true;
  watcher.join();
  EXPECT_EQ(yrn_fclose(file), 0);
  EXPECT_TRUE(load_file(path) == written);
}

TEST_F(Safety, AFileTooLongForItsOffsetsIsLeftAlone) {
  write_file(host_path_of(path), "head");
  for (const uint64_t size : {(1ULL << 31) + 5, 1ULL << 32}) {
    fs::resize_file(host_path_of(path), size);
    EXPECT_EQ(yrn_fopen(path.c_str(), "r+"), nullptr);
    EXPECT_EQ(fs::file_size(host_path_of(path)), size);
  }
}

TEST_F(Safety, AFileCutBehindTheHandlesBackGivesAnErrorNotZeros) {
  ASSERT_TRUE(store_file(path, content));
  FsmFileHandle* file = yrn_open(path.c_str(), O_RDONLY, 0);
  fs::resize_file(host_path_of(path), 32);
  std::string seen(100, '?');
  EXPECT_EQ(yrn_read(file, seen.data(), seen.size()), 0);
  EXPECT_EQ(yrn_errno(), kFsmInconsistent);
  EXPECT_EQ(yrn_tell(file), 0);
  EXPECT_EQ(yrn_mmap(nullptr, 0, PROT_READ, MAP_SHARED, 0, file), nullptr);
  EXPECT_EQ(yrn_fdclose(file), 0);
}

}  // namespace
}  // namespace yrn
