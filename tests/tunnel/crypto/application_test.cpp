#include "tunnel/crypto/application.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/owned.h"
#include "support/pattern.h"
#include "support/temp_dir.h"
#include "tunnel/crypto/debug_files.h"

namespace yrn {
namespace {

using namespace test;

TEST(ApplicationCrypto, TheAllocatingCallsTakeDataOfAnySize) {
  const Bytes data = pattern(5000);
  uint8_t* buffer = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(YRN_API_EncryptAlloc(data, buffer, length), 0U);
  const Owned<uint8_t, std::free> sealed{buffer};
  ASSERT_EQ(length, 5009U);

  ASSERT_EQ(YRN_API_DecryptAlloc({sealed.get(), length}, buffer, length), 0U);
  const Owned<uint8_t, std::free> opened{buffer};
  EXPECT_EQ(digest_of({opened.get(), length}), digest_of(data));
}

TEST(ApplicationCrypto, TheHashIsSha256) {
  Bytes out(32);
  uint32_t length = 0;
  EXPECT_EQ(CMTM_Hash(bytes_of("abc"), MutableBytes{out}.first(31), length), 1U);
  ASSERT_EQ(CMTM_Hash(bytes_of("abc"), out, length), 0U);
  EXPECT_EQ(to_hex(ByteView{out}.first(length)), digest_of(bytes_of("abc")));
}

TEST(DebugFiles, AreMadeAnewAndAppendedTo) {
  const TempDir dir;
  const std::string folder = dir / "a/b";
  const std::string file = folder + "/trace";
  EXPECT_EQ(CMTM_WriteDebugLogFile(file.c_str(), bytes_of("early")), 1U);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(CMTM_API_CreateFile(folder.c_str(), "trace"), 0U);
    EXPECT_EQ(CMTM_WriteDebugLogFile(file.c_str(), bytes_of("one ")), 0U);
    EXPECT_EQ(CMTM_WriteDebugLogFile(file.c_str(), bytes_of("two")), 0U);
    EXPECT_EQ(read_file(file), "one two");
  }
  EXPECT_EQ(CMTM_API_CreateFile(folder.c_str(), (std::string(512, '/') + "x").c_str()), 1U);
}

}  // namespace
}  // namespace yrn
