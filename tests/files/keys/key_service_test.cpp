#include "files/keys/key_service.h"

#include <gmock/gmock.h>

#include <thread>

#include "files/keys/key_tools.h"
#include "files/keys/online_key.h"
#include "support/library/gateway_files.h"
#include "support/process.h"

namespace yrn {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using KeyService = test::GatewayFilesTest;

FsmKey key_from(ByteView bytes) {
  FsmKey key{};
  std::ranges::copy(bytes, key.begin());
  return key;
}
FsmKey gateway_key(uint32_t cycle) { return key_from(bytes_of(test::key_of_cycle(cycle))); }

FsmKey steady_key() {
  FsmKey key{};
  EXPECT_EQ(FSM_GetSteadyKey(key), kFsmOk);
  return key;
}

auto fields(const FsmUserKey& record) {
  return std::tuple(record.index, record.cycle, record.center, record.key);
}

TEST_F(KeyService, TheSteadyKeyIsTheDigestOfTerminalAndAccount) {
  const struct {
    const char* terminal;
    const char* account;
    std::string source;
  } cases[] = {{"ab", "xyz", "abxyzxy"}, {"abcd", "xy", "abcdxyabcd"}, {"ab", "cd", "abcdcd"}};
  for (const auto& [terminal, account, source] : cases) {
    ASSERT_EQ(YRN_API_SetSteadyKey(account, terminal), 0);
    const std::string digest = test::must_run("printf " + source + " | sha1sum").substr(0, 40);
    EXPECT_EQ(steady_key(), key_from(test::from_hex(digest))) << source;
  }

  LockedFsmState()->ulSteadyKeySet = false;
  FsmUserKey record;
  EXPECT_EQ(FSM_Tool_ApplyKey(FsmFolderType::kOnline, record), kFsmNoSteadyKey);
  EXPECT_EQ(FSM_Tool_AchieveKey(record), kFsmNoSteadyKey);
}

TEST_F(KeyService, TheFolderTypeAndTheModeChooseTheKey) {
  const auto applied = [](FsmFolderType type) {
    FsmUserKey record{9, 9, 9};
    EXPECT_EQ(FSM_Tool_ApplyKey(type, record), kFsmOk);
    return fields(record);
  };
  const auto steady = fields({.key = steady_key()});
  EXPECT_EQ(applied(FsmFolderType::kOnline), steady);
  EXPECT_EQ(applied(FsmFolderType::kUnsecured), steady);
  EXPECT_EQ(applied(FsmFolderType::kShared), fields({.index = 0xFFFF0000, .key = steady_key()}));
  EXPECT_THAT(site.requests(), IsEmpty());

  ASSERT_EQ(go_online(), 0);
  EXPECT_EQ(applied(FsmFolderType::kOffline), steady);
  EXPECT_EQ(applied(FsmFolderType::kOnline), fields({7, 0xFFFFFFFF, 5, gateway_key(7)}));
  EXPECT_EQ(applied(FsmFolderType::kShared), fields({7, 0xFFFF0000, 5, gateway_key(7)}));
  EXPECT_THAT(site.requests().back(), HasSubstr("&KeyIndex=-65536&"));

  FsmUserKey record = callers_key({});
  EXPECT_EQ(FSM_Tool_ApplyKey(FsmFolderType::kUnsecured, record), kFsmUnknownFolderType);
  EXPECT_EQ(FSM_Tool_AchieveKey(record), kFsmHostFailed);
}

TEST_F(KeyService, AsksOnlyForKeysThatAreNotCached) {
  ASSERT_EQ(YRN_API_SetSteadyKey("alice", "a:b &KeyFlag=9#\xE9"), 0);
  site.begin_cycle(8);
  ASSERT_EQ(go_online(), 0);
  for (const uint32_t cycle : {8U, 7U, 7U}) {
    FsmUserKey record{cycle, kFsmUserKeyIndex, test::kKeyCenter};
    ASSERT_EQ(FSM_Tool_AchieveKey(record), kFsmOk);
    EXPECT_EQ(record.key, gateway_key(cycle));
  }
  const std::string page =
      "GET /userkeyhandle.html?UserID=40000&SessionID=12&TerminalID=a:b%20%26KeyFlag%3D9%23%E9";
  EXPECT_THAT(site.requests(),
              ElementsAre(page + "&KeyIndex=-1&KeyCycle=0&KeyCenter=0&KeyFlag=1&",
                          page + "&KeyIndex=-1&KeyCycle=7&KeyCenter=5&KeyFlag=2&"));

  FsmUserKey unknown{6, kFsmUserKeyIndex, test::kKeyCenter};
  EXPECT_EQ(FSM_Tool_AchieveKey(unknown), kFsmKeyServiceFailed);
  EXPECT_THAT(test::take_log_messages(), Contains("Failed to connect gateway. 0, 404!"));
}

TEST_F(KeyService, NoLogAtAnyLevelHoldsAKey) {
  const std::string log = debug_log_of([this] {
    ASSERT_EQ(go_online(), 0);
    ASSERT_TRUE(test::store_file(secure("file"), "text"));
    for (const char* flaw : {"<errorcode>1</errorcode>", "</KeyIndex>", "<userkey>"}) {
      site.answer_key_requests(flaw + test::key_reply(7));
      EXPECT_FALSE(test::store_file(secure("file"), "text")) << flaw;
    }
  });
  EXPECT_THAT(log, HasSubstr("VelDorn get userkey end!"));
  EXPECT_THAT(log, Not(HasSubstr(test::key_of_cycle(7).substr(0, 12))));
}

TEST_F(KeyService, OnlyAGoodReplyChangesTheCache) {
  ASSERT_EQ(go_online(), 0);
  FsmKeyInfo info;
  FsmKey key{};
  for (const std::string& reply : {"<errorcode>1</errorcode>" + test::key_reply(8),
                                   std::string("<KeyCycle>8</KeyCycle>"), std::string()}) {
    site.answer_key_requests(reply);
    EXPECT_EQ(FSM_GetOnlineKey(info, key, FsmKeyFlag::kNew), kFsmRefused) << reply;
    EXPECT_EQ(key, FsmKey{});
    EXPECT_EQ(FSM_GetCacheKey(8, key), kFsmRefused);
  }
  ASSERT_EQ(FSM_GetCacheKey(7, key), kFsmOk);
  EXPECT_EQ(key, gateway_key(7));

  site.answer_key_requests("<KeyCycle>9</KeyCycle><userkey>short</userkey>");
  ASSERT_EQ(FSM_GetOnlineKey(info, key, FsmKeyFlag::kNew), kFsmOk);
  EXPECT_EQ(key, key_from(bytes_of("short")));
  ASSERT_EQ(FSM_GetCacheKey(9, key), kFsmOk);
  EXPECT_EQ(key, key_from(bytes_of("short")));
}

TEST_F(KeyService, AReplyWithoutAnIndexDoesNotTurnAKeyIntoTheSteadyOne) {
  ASSERT_EQ(go_online(), 0);
  site.server().put("keys/2-6", "<KeyCycle>6</KeyCycle><userkey>k</userkey>");
  FsmUserKey record{6, kFsmUserKeyIndex, 0};
  ASSERT_EQ(FSM_Tool_AchieveKey(record), kFsmOk);
  EXPECT_EQ(record.index, kFsmUserKeyIndex);
}

TEST_F(KeyService, TakesNoKeyFromAServerThatItCannotVerify) {
  EXPECT_EQ(go_online(test::ipv4(127, 0, 0, 2)), kFsmRefused);  // not in the certificate
  EXPECT_THAT(test::take_log_messages(), Contains("VelDorn conn HTTP get. Response 160!"));

  trust_another_ca();
  EXPECT_EQ(go_online(), kFsmRefused);
  EXPECT_THAT(test::take_log_messages(), Contains("VelDorn conn HTTP get. Response 160!"));

  set_gateway_ca_file("");
  EXPECT_EQ(go_online(), kFsmRefused);
  EXPECT_THAT(test::take_log_messages(), Contains(EndsWith("Failed to create handle!")));
  EXPECT_THAT(site.requests(), IsEmpty());
  EXPECT_TRUE(FSM_Tool_IsOfflineMode());
}

TEST_F(KeyService, ThreadsThatEvictEachOthersKeysEachGetTheirOwn) {
  site.begin_cycle(8);
  site.begin_cycle(9);
  ASSERT_EQ(go_online(), 0);
  std::vector<std::jthread> threads;
  for (const uint32_t cycle : {7U, 8U, 9U}) {
    threads.emplace_back([cycle] {
      for (int round = 0; round < 10; ++round) {
        FsmUserKey record{cycle, kFsmUserKeyIndex, test::kKeyCenter};
        EXPECT_EQ(FSM_Tool_AchieveKey(record), kFsmOk);
        EXPECT_EQ(record.key, gateway_key(cycle));
      }
    });
  }
}

}  // namespace
}  // namespace yrn
