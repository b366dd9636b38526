#include "files/keys/key_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace yrn {
namespace {

TEST(KeyReply, ReadsNumbersAsFarAsTheyGo) {
  const struct {
    const char* element;
    std::optional<uint32_t> cycle;
  } cases[] = {
      {"<KeyCycle>2147483647</KeyCycle>", INT32_MAX},
      {"<KeyCycle> 12abc</KeyCycle>", 12},
      {"<KeyCycle>abc</KeyCycle>", 0},
      {"<KeyCycle>12", 0},
      {"", 0},
      {"<KeyCycle>-3</KeyCycle>", std::nullopt},
  };
  for (const auto& [element, cycle] : cases) {
    const std::string text = std::string(element) + "<userkey type='aes'>k</userkey>";
    const std::optional<KeyReply> reply = FSM_ParseUserKey(text);
    ASSERT_TRUE(reply) << text;
    EXPECT_EQ(reply->cycle, cycle) << text;
    EXPECT_EQ(reply->key, "k");
  }
}

TEST(KeyReply, RefusesWhatHoldsNoUsableKey) {
  const std::string key = "<userkey>" + std::string(64, 'k') + "</userkey>";
  EXPECT_TRUE(FSM_ParseUserKey(key));
  const std::string cases[] = {
      "",
      "<userkey>k",
      "<userkey></userkey>",
      "</userkey><userkey>k",
      "<userkey</userkey>",
      "<userkey>" + std::string(65, 'k') + "</userkey>",
      "</KeyIndex><KeyIndex>1" + key,
      "<ExpireTime>" + std::string(20, '1') + "</ExpireTime>" + key,
  };
  for (const std::string& text : cases) EXPECT_FALSE(FSM_ParseUserKey(text)) << text;
}

}  // namespace
}  // namespace yrn
