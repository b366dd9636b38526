#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>

#include "base/bytes.h"
#include "host/parker.h"
#include "support/library/gateway_files.h"
#include "support/process.h"

namespace yrn {
namespace {

constexpr size_t kTailSize = 88;
constexpr size_t kCycleInTail = 40;

class Rekeying : public test::GatewayFilesTest {
 protected:
  void SetUp() override {
    GatewayFilesTest::SetUp();
    ASSERT_EQ(go_online(), 0);
  }

  // Open and modified, under the key of cycle 7.
  static FsmFileHandle* write_new(const std::string& path, const std::string& content) {
    FsmFileHandle* file = yrn_fopen(path.c_str(), "w");
    EXPECT_EQ(yrn_fchsize(file, content.size()), 0);
    EXPECT_EQ(yrn_fwrite(content.data(), 1, content.size(), file), content.size());
    return file;
  }

  static void let_key_expire() {
    advance_monotonic_clock(std::chrono::seconds(test::kKeyLifeSeconds + 1));
  }

  // Checks the stored file with nothing of the library's.
  static void expect_stored(const std::string& path, const std::string& content, uint32_t cycle) {
    const std::string stored = test::read_file(test::host_path_of(path));
    const size_t end = (content.size() + 15) / 16 * 16;
    ASSERT_EQ(stored.size(), end + kTailSize);
    EXPECT_EQ(load_le32(&stored[end + kCycleInTail]), cycle);
    const std::string plain =
        test::must_run("head -c " + std::to_string(end) + " " + test::host_path_of(path) +
                       " | openssl enc -d -aes-256-cbc -nopad -iv " + std::string(32, '0') +
                       " -K " + test::to_hex(bytes_of(test::key_of_cycle(cycle))));
    EXPECT_TRUE(plain.starts_with(content));
    EXPECT_TRUE(test::load_file(path) == content);
  }
};

std::string some_text(size_t size) { return test::to_text(test::pattern(size)); }

TEST_F(Rekeying, AModifiedFileMovesToTheNewCycleOnceItsKeyHasExpired) {
  for (const size_t size : {0, 1, 16384, 32768, 40001}) {
    SCOPED_TRACE(size);
    const std::string path = secure("file");
    site.begin_cycle(7);
    FsmFileHandle* early = write_new(secure("early"), some_text(size));
    FsmFileHandle* late = write_new(path, some_text(size));
    site.begin_cycle(8);
    EXPECT_EQ(yrn_fclose(early), 0);
    let_key_expire();
    EXPECT_EQ(yrn_fclose(late), 0);

    expect_stored(path, some_text(size), 8);
    expect_stored(secure("early"), some_text(size), 7);
  }
}

TEST_F(Rekeying, AFileKeepsItsKeyWhenNoNewOneIsToBeHad) {
  FsmFileHandle* refused = write_new(secure("refused"), "one");
  FsmFileHandle* offline = write_new(secure("offline"), "two");
  let_key_expire();
  site.answer_key_requests("<errorcode>1</errorcode><KeyCycle>8</KeyCycle>");
  EXPECT_EQ(yrn_fclose(refused), 0);
  ASSERT_EQ(YRN_API_SetFileEncMode(0, nullptr), 0);
  EXPECT_EQ(yrn_fclose(offline), 0);

  site.begin_cycle(8);
  ASSERT_EQ(go_online(), 0);
  expect_stored(secure("refused"), "one", 7);
  expect_stored(secure("offline"), "two", 7);
}

TEST_F(Rekeying, AFullDeviceFailsTheCloseAndLeavesTheFileUnderItsOldKey) {
  limit_device(128 << 10);
  const std::string content = some_text(90'000);
  FsmFileHandle* file = write_new(secure("file"), content);
  site.begin_cycle(8);
  let_key_expire();

  EXPECT_EQ(yrn_fclose(file), -1);
  EXPECT_EQ(yrn_errno(), kFsmHostFailed);
  expect_stored(secure("file"), content, 7);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(secure("")), {}), 1);
}

TEST_F(Rekeying, APlainFileIsConvertedWhateverItsLastChunk) {
  for (const size_t size : {1, 16384, 20001, 32768}) {
    SCOPED_TRACE(size);
    test::write_file(test::host_path_of(secure("file")), some_text(size));
    EXPECT_TRUE(test::load_file(secure("file")) == some_text(size));
    expect_stored(secure("file"), some_text(size), 7);
  }
}

}  // namespace
}  // namespace yrn
