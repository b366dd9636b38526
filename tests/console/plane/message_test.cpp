#include "console/plane/message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "os/memory/allocate.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"
#include "support/process_memory.h"

namespace yrn {
namespace {

constexpr uint32_t kSender = 0x1500000;
constexpr uint32_t kReplyQueue = 7;

uint32_t oid(uint32_t block, uint32_t record) { return 0x1750000 | block << 8 | record; }

ByteView bytes_of_text(const std::string& text) { return bytes_at(text.data(), text.size()); }

class Message : public testing::Test {
 protected:
  static void SetUpTestSuite() { test::start_os(); }
  void SetUp() override { ASSERT_EQ(CFG_CreateMsg(kSender, kReplyQueue, message_), 0U); }
  void TearDown() override {
    if (message_) CFG_FreeMsg(message_);
  }

  void add_text(uint32_t block, uint32_t id, const std::string& text) {
    ASSERT_EQ(CFG_AddMsgPara(message_, block, id, kCfgParaString, bytes_of_text(text)), 0U);
  }

  std::string text_at(uint32_t block, uint32_t index) {
    std::string text(CFG_GetParaLen(message_, block, index), '\0');
    EXPECT_EQ(CFG_GetParaString(message_, block, index, text), 0U);
    return text;
  }

  std::string text_by_oid(uint32_t block, uint32_t id) {
    std::array<char, 4096> buffer{};
    uint32_t length = 0;
    EXPECT_EQ(CFG_GetParaStringByOID(message_, block, id, buffer, length), 0U);
    return {buffer.data(), length};
  }

  const test::ExpectNoPoolLeak no_leak_;
  CfgMsg* message_ = nullptr;
};

TEST_F(Message, StartsWithAnEmptyBlockAndTheNextSequenceNumber) {
  EXPECT_EQ(message_->sender, kSender);
  EXPECT_EQ(message_->reply_queue, kReplyQueue);
  EXPECT_EQ(message_->size, 1024U);
  EXPECT_EQ(CFG_GetMsgUsedLen(message_), 60U);
  EXPECT_EQ(CFG_GetBlockCount(message_), 1U);
  EXPECT_EQ(CFG_GetParaCount(message_), 0U);
  EXPECT_EQ(load<uint32_t>(reinterpret_cast<uint8_t*>(message_) + 56), 4U);
  uint32_t code = 9;
  uint32_t index = 9;
  CFG_GetMsgError(message_, code, index);
  EXPECT_EQ(code, 0U);
  EXPECT_EQ(index, 65535U);
  EXPECT_EQ(CFG_GetTermIndex(message_), 65535U);
  EXPECT_EQ(CFG_GetMsgOpType(message_), 10U);
  EXPECT_EQ(CFG_GetMsgReserved(message_), 0U);
  EXPECT_EQ(message_->magic, 0x12345678U);
  EXPECT_EQ(CFG_GetLastParaOID(message_), 0U);

  CfgMsg* next = nullptr;
  ASSERT_EQ(CFG_CreateMsg(kSender, kReplyQueue, next), 0U);
  EXPECT_EQ(CFG_GetMsgSeq(next), CFG_GetMsgSeq(message_) + 1);
  CFG_SetTermIndex(next, 3);
  CFG_SetMsgOpType(next, kCfgOpCommand);
  CFG_SetMsgSpare(next, 11);
  CfgMsg* reply = nullptr;
  ASSERT_EQ(CFG_CreateReplyMsg(next, reply), 0U);
  EXPECT_EQ(CFG_GetMsgSeq(reply), CFG_GetMsgSeq(next));
  EXPECT_EQ(CFG_GetTermIndex(reply), 3U);
  EXPECT_EQ(CFG_GetMsgOpType(reply), kCfgOpCommand);
  EXPECT_EQ(reply->reply_queue, kReplyQueue);
  CFG_FreeMsg(next);
  EXPECT_EQ(next, nullptr);
  CFG_FreeMsg(reply);
}

TEST_F(Message, GrowsByTheStepsThatExceedTheNeed) {
  ASSERT_EQ(CFG_AddMsgPara(message_, 0, oid(0, 1), kCfgParaU32, 5, 4), 0U);
  EXPECT_EQ(message_->size, 1024U);
  add_text(0, oid(0, 2), std::string(2000, 'x'));  // needs 2012 bytes, 948 are free
  EXPECT_EQ(message_->size, 3072U);

  CfgMsg* exact = nullptr;
  ASSERT_EQ(CFG_CreateMsg(kSender, kReplyQueue, exact), 0U);
  const std::string value(1024 - 12, 'y');  // a need of exactly 1024
  ASSERT_EQ(CFG_AddMsgPara(exact, 0, oid(0, 1), kCfgParaString, bytes_of_text(value)), 0U);
  EXPECT_EQ(exact->size, 3072U);
  EXPECT_EQ(CFG_CheckMsgLen(exact), 0U);
  CFG_FreeMsg(exact);
}

// The block that a growing message leaves may have carried a typed password.
TEST_F(Message, TheBlockThatAGrowingMessageLeavesHoldsNoneOfItsRecords) {
  static constexpr std::string_view kPassword = "Hk4Wz8Pq2Nd6";
  static bool left_with_password = false;
  memory_hooks.free.set([](void*& block) {
    if (VOS_Mem_GetInfo(block) == kMemCfgMessage &&
        test::memory_holds(block, kCfgMsgStep, kPassword)) {
      left_with_password = true;
    }
    return 1U;
  });
  add_text(0, oid(0, 1), std::string(kPassword));
  add_text(0, oid(0, 2), std::string(2000, 'x'));
  memory_hooks.free.set(nullptr);
  EXPECT_EQ(message_->size, 3072U);
  EXPECT_EQ(text_at(0, 0), kPassword);
  EXPECT_FALSE(left_with_password);
}

TEST_F(Message, ARecordInALaterBlockMakesTheBlocksBeforeIt) {
  ASSERT_EQ(CFG_AddMsgPara(message_, 2, oid(2, 1), kCfgParaU32, 7, 4), 0U);
  EXPECT_EQ(CFG_GetBlockCount(message_), 3U);
  EXPECT_EQ(CFG_GetParaCount(message_), 0U);
  EXPECT_EQ(CFG_GetMsgUsedLen(message_), 60U + 4 + 4 + 16);
  EXPECT_EQ(CFG_GetParaUlong(message_, 2, 0), 7U);
  EXPECT_EQ(CFG_GetLastParaOID(message_), 0U);
}

TEST_F(Message, RecordsOfEveryBlockStayReadableWhileTheMessageGrows) {
  std::vector<std::vector<std::string>> texts(3);
  for (uint32_t round = 0; CFG_GetMsgUsedLen(message_) <= 3072 + 1024; ++round) {
    for (const uint32_t block : {2U, 0U, 1U}) {
      const std::string text(50 + round * 7 + block, static_cast<char>('a' + round % 26));
      add_text(block, oid(block, round), text);
      texts[block].push_back(text);
    }
  }
  ASSERT_GT(message_->size, 3072U);
  EXPECT_EQ(CFG_GetParaCount(message_), texts[0].size());
  for (uint32_t block = 0; block < 3; ++block) {
    for (uint32_t index = 0; index < texts[block].size(); ++index) {
      EXPECT_EQ(CFG_GetParaOID(message_, block, index), oid(block, index));
      EXPECT_EQ(CFG_GetParaType(message_, block, index), kCfgParaString);
      EXPECT_EQ(text_at(block, index), texts[block][index]);
      EXPECT_EQ(text_by_oid(block, oid(block, index)), texts[block][index]);
    }
  }
  EXPECT_EQ(CFG_GetLastParaOID(message_), oid(0, texts[0].size() - 1));
  EXPECT_EQ(CFG_CheckMsgLen(message_), 28U);
}

TEST_F(Message, ValuesOfEveryTypeComeBackByPositionAndByOid) {
  const std::array<uint8_t, 6> mac{0, 0x12, 0, 0xAB, 0xFF, 0xFF};
  const uint64_t wide = 0x1122334455667788;
  ASSERT_EQ(CFG_AddMsgPara(message_, 0, oid(0, 1), kCfgParaIpAddress, 0x7F000001, 4), 0U);
  ASSERT_EQ(CFG_AddMsgPara(message_, 0, oid(0, 2), kCfgParaData6, mac), 0U);
  ASSERT_EQ(CFG_AddMsgPara(message_, 0, oid(0, 3), kCfgParaU64, bytes_at(&wide, 8)), 0U);
  ASSERT_EQ(CFG_AddMsgPara(message_, 0, oid(0, 4), kCfgParaString, ByteView{}), 0U);
  ASSERT_EQ(CFG_AddMsgPara(message_, 0, oid(0, 5), kCfgParaU32, 0, 0), 0U);

  EXPECT_EQ(CFG_GetParaUlong(message_, 0, 0), 0x7F000001U);
  std::array<uint8_t, 6> read_mac{};
  EXPECT_EQ(CFG_GetParaData6(message_, 0, 1, read_mac), 0U);
  EXPECT_EQ(read_mac, mac);
  EXPECT_EQ(CFG_GetParaU64(message_, 0, 2), wide);
  uint64_t read_wide = 0;
  EXPECT_EQ(CFG_GetParaU64ByOID(message_, 0, oid(0, 3), read_wide), 0U);
  EXPECT_EQ(read_wide, wide);
  EXPECT_EQ(text_by_oid(0, oid(0, 4)), "");
  uint32_t length = 9;
  EXPECT_EQ(CFG_GetParaLenByOID(message_, 0, oid(0, 5), length), 0U);
  EXPECT_EQ(length, 0U);

  EXPECT_EQ(CFG_SetParaUlongByOID(message_, 0, oid(0, 1), 99), 0U);
  uint32_t value = 0;
  EXPECT_EQ(CFG_GetParaUlongByOID(message_, 0, oid(0, 1), value), 0U);
  EXPECT_EQ(value, 99U);
  EXPECT_EQ(CFG_GetParaUlongByOID(message_, 0, oid(0, 9), value), 26U);
  EXPECT_EQ(CFG_GetParaUlongByOID(message_, 1, oid(0, 1), value), 26U);
  // The value's type and width are the adder's to match.
  EXPECT_EQ(CFG_AddMsgPara(message_, 0, oid(0, 6), kCfgParaString, 5, 4), 1U);
  EXPECT_EQ(CFG_AddMsgPara(message_, 0, oid(0, 6), kCfgParaU32, 5, 2), 1U);
  EXPECT_EQ(CFG_AddMsgPara(message_, 0, oid(0, 6), kCfgParaU64, mac), 1U);
  EXPECT_EQ(CFG_GetParaCount(message_), 5U);
}

TEST_F(Message, BadIndexesGiveNothingAndShortBuffersAreLeftAlone) {
  add_text(0, oid(0, 1), "sysname");
  add_text(1, oid(1, 1), "abc");
  EXPECT_EQ(CFG_GetParaAddr(message_, 0, 1), nullptr);
  EXPECT_EQ(CFG_GetParaAddr(message_, 2, 0), nullptr);
  EXPECT_EQ(CFG_GetParaAddr(message_, 1, 1), nullptr);
  EXPECT_EQ(CFG_GetParaOID(message_, 0, 5), 0U);
  EXPECT_EQ(CFG_GetParaType(message_, 3, 0), kCfgParaNoType);
  EXPECT_EQ(CFG_GetParaUlong(message_, 0, 0), 0U);  // a text is no word
  EXPECT_NE(CFG_GetParaAddr(message_, 1, 0), nullptr);

  std::array<char, 8> buffer{};
  buffer.fill('#');
  uint32_t length = 0;
  EXPECT_EQ(CFG_GetParaString(message_, 0, 0, std::span(buffer).first(6)), 1U);
  EXPECT_EQ(CFG_GetParaStringByOID(message_, 0, oid(0, 1), std::span(buffer).first(6), length), 1U);
  EXPECT_EQ(std::string_view(buffer.data(), 8), "########");
  EXPECT_EQ(CFG_GetParaStringByOID(message_, 0, oid(0, 1), std::span(buffer).first(7), length), 0U);
  EXPECT_EQ(std::string_view(buffer.data(), 8), "sysname#");
  EXPECT_EQ(CFG_GetParaStringByOID(message_, 0, oid(0, 1), buffer, length), 0U);
  EXPECT_EQ(buffer[7], '\0');
}

TEST_F(Message, ADamagedLengthWordEndsTheWalkInsideTheMessage) {
  add_text(0, oid(0, 1), "first");
  add_text(1, oid(1, 1), "second");
  auto* bytes = reinterpret_cast<uint8_t*>(message_);
  const uint32_t block_1 = 56 + load<uint32_t>(bytes + 56);
  store<uint32_t>(bytes + block_1, 0x7FFFFFFF);
  EXPECT_EQ(CFG_GetParaAddr(message_, 1, 0), nullptr);
  EXPECT_EQ(text_at(0, 0), "first");
  store<uint32_t>(bytes + block_1, 4 + 12 + 6);
  store<uint32_t>(bytes + block_1 + 4 + 8, 1000);  // a record longer than its block
  EXPECT_EQ(CFG_GetParaAddr(message_, 1, 0), nullptr);
  uint32_t length = 0;
  EXPECT_EQ(CFG_GetParaLenByOID(message_, 1, oid(1, 1), length), 26U);
  message_->para_count = 40;  // more than block 0 holds
  EXPECT_EQ(CFG_GetLastParaOID(message_), oid(0, 1));
  EXPECT_EQ(CFG_GetParaAddr(message_, 0, 1), nullptr);
}

// Words that disagree with each other: the adder refuses the message and leaves it as it was.
TEST_F(Message, AMessageWhoseWordsDisagreeGetsNoRecord) {
  add_text(0, oid(0, 1), "first");
  add_text(1, oid(1, 1), "second");
  const CfgMsg kept = *message_;
  auto* bytes = reinterpret_cast<uint8_t*>(message_);
  const auto damage = [&](const char* what, auto change) {
    SCOPED_TRACE(what);
    const std::vector<uint8_t> before(bytes, bytes + message_->size);
    change();
    const std::vector<uint8_t> damaged(bytes, bytes + message_->size);
    EXPECT_EQ(CFG_AddMsgPara(message_, 3, oid(3, 1), kCfgParaU32, 1, 4), 1U);
    EXPECT_EQ(CFG_AddMsgPara(message_, 0, oid(0, 2), kCfgParaU32, 1, 4), 1U);
    EXPECT_EQ(CFG_AddMsgPara(message_, 1, oid(1, 2), kCfgParaString, bytes_of_text("x")), 1U);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + message_->size), damaged);
    std::copy(before.begin(), before.end(), bytes);
  };
  damage("used runs past the blocks", [&] {
    store<uint32_t>(bytes + message_->used, 0);
    message_->used += 8;
  });
  damage("used ends inside the last block", [&] { message_->used -= 3; });
  damage("one block too many", [&] { ++message_->block_count; });
  damage("one block too few", [&] { --message_->block_count; });
  damage("no block at all", [&] { message_->block_count = 0; });
  damage("more records counted than block 0 holds", [&] { ++message_->para_count; });
  damage("fewer records counted than block 0 holds", [&] { --message_->para_count; });
  damage("a record shorter than its block", [&] { store<uint32_t>(bytes + 56 + 4 + 8, 2); });
  damage("used beyond the size", [&] { message_->used = message_->size + 4; });
  EXPECT_EQ(std::memcmp(message_, &kept, sizeof kept), 0);
  EXPECT_EQ(text_at(1, 0), "second");
}

TEST_F(Message, ABadMessageIsRefusedAndNeverFreed) {
  EXPECT_EQ(CFG_CheckMsg(nullptr), 24U);
  message_->magic = 1;
  EXPECT_EQ(CFG_CheckMsg(message_), 24U);
  EXPECT_EQ(CFG_CheckMsgLen(message_), 26U);
  EXPECT_EQ(CFG_AddMsgPara(message_, 0, oid(0, 1), kCfgParaU32, 1, 4), 1U);
  EXPECT_EQ(CFG_GetParaCount(message_), 0U);
  CfgMsg* reply = nullptr;
  EXPECT_EQ(CFG_CreateReplyMsg(message_, reply), 1U);
  CfgMsg* kept = message_;
  CFG_FreeMsg(message_);
  EXPECT_EQ(message_, kept);
  message_->magic = kCfgMsgMagic;
}

}  // namespace
}  // namespace yrn
