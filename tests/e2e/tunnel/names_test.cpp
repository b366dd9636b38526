// Name resolution by the gateway: every accepted request is called back exactly once.

#include <gmock/gmock.h>

#include <array>
#include <mutex>
#include <thread>

#include "support/client/client.h"

namespace yrn::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using Addresses = std::array<uint32_t, YRN_DNS_MAX_ADDRESSES>;
constexpr Addresses kNone{};
constexpr Addresses kIntranet{kPrivateHost};

// Someone who asks, and the answers that they have had.
class Asker {
 public:
  uint32_t ask(std::string_view name) {
    return YRN_API_ParseURL(name.data(), static_cast<uint32_t>(name.size()), take, this);
  }

  std::vector<Addresses> answers() {
    const std::lock_guard lock(mutex_);
    return answers_;
  }

  std::vector<Addresses> await(size_t count = 1) {
    EXPECT_TRUE(eventually([&] { return answers().size() >= count; }));
    return answers();
  }

 private:
  static void take(const uint32_t* addresses, void* self) {
    auto& asker = *static_cast<Asker*>(self);
    const std::lock_guard lock(asker.mutex_);
    std::copy_n(addresses, YRN_DNS_MAX_ADDRESSES, asker.answers_.emplace_back().begin());
  }

  std::mutex mutex_;
  std::vector<Addresses> answers_;
};

// The askers outlive the client, whose end calls back what is still outstanding.
struct Askers {
  Asker first;
  Asker second;
};

class Names : public Askers, public TunnelTest {
 protected:
  void SetUp() override { ASSERT_TRUE(log_in()); }

  void answer_names(bool answer) {
    gateway.change_script([&](GatewayScript& script) {
      script.unanswered = answer ? std::set<Msg>{} : std::set{Msg::kName};
    });
  }

  void show_that_the_gateway_is_new() {
    Asker asker;
    ASSERT_EQ(asker.ask(kPrivateHostName), 0U);
    asker.await();
  }
};

class OldAndNew : public Names, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    gateway.change_script([](GatewayScript& script) { script.repeat_name_in_answer = GetParam(); });
    Names::SetUp();
    show_that_the_gateway_is_new();  // if it is
  }
};
INSTANTIATE_TEST_SUITE_P(Gateway, OldAndNew, testing::Bool(),
                         [](const auto& kind) { return kind.param ? "New" : "Old"; });

TEST_P(OldAndNew, InstantAnswersReachTheThreadsThatAsked) {
  constexpr uint32_t kNames = 200;
  gateway.change_script([](GatewayScript& script) {
    for (uint32_t i = 1; i <= 2 * kNames; ++i) script.names["host" + std::to_string(i)] = {i};
  });
  const auto resolve_all = [](Asker& asker, uint32_t from) {
    std::vector<Addresses> expected;
    for (uint32_t i = from; i < from + kNames; ++i) {
      EXPECT_EQ(asker.ask("host" + std::to_string(i)), 0U);
      expected.push_back({i});
    }
    EXPECT_EQ(asker.await(kNames), expected);
  };
  const std::jthread other([&] { resolve_all(second, kNames + 1); });
  resolve_all(first, 1);
}

TEST_P(OldAndNew, ALostAnswerTimesOutWithoutTouchingTheNextRequest) {
  answer_names(false);
  ASSERT_EQ(first.ask("lost.test"), 0U);
  ASSERT_TRUE(gateway.await(Msg::kName, 2));
  answer_names(true);

  ASSERT_EQ(second.ask(kPrivateHostName), 0U);  // at an old gateway, after waiting for its turn
  EXPECT_THAT(second.await(), ElementsAre(kIntranet));
  EXPECT_THAT(first.await(), ElementsAre(kNone));
  ASSERT_TRUE(client_has_caught_up());
  EXPECT_THAT(second.answers(), ElementsAre(kIntranet));
}

TEST_P(OldAndNew, ADestroyEndsWhatIsOutstanding) {
  answer_names(false);
  ASSERT_EQ(first.ask("one.test"), 0U);
  uint32_t result = 0;
  {
    const std::jthread other([&] { result = second.ask("two.test"); });
    ASSERT_EQ(YRN_API_DestroyTunnel(), 0U);
    EXPECT_THAT(first.answers(), ElementsAre(kNone));
  }
  EXPECT_EQ(second.answers(), std::vector(result == 0 ? 1 : 0, kNone));
  EXPECT_EQ(first.ask("one.test"), 1U);
  EXPECT_THAT(first.answers(), ElementsAre(kNone));
}

TEST_F(Names, AnAnswerGivesTheFirstTenAddressesOrNone) {
  const std::string longest(512, 'n');
  gateway.change_script([&](GatewayScript& script) {
    script.names[longest] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  });
  ASSERT_EQ(first.ask(longest), 0U);
  ASSERT_EQ(first.ask("unknown.test"), 0U);
  EXPECT_THAT(first.await(2), ElementsAre(Addresses{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, kNone));

  // The length counts, not a terminator.
  const std::string url = std::string(kPrivateHostName) + "/index.html";
  ASSERT_EQ(second.ask(std::string_view(url).substr(0, url.find('/'))), 0U);
  EXPECT_THAT(second.await(), ElementsAre(kIntranet));

  EXPECT_EQ(second.ask(longest + "n"), 1U);
  EXPECT_EQ(second.ask(""), 1U);
  EXPECT_EQ(YRN_API_ParseURL("name", 4, nullptr, nullptr), 1U);
  EXPECT_EQ(gateway.count(Msg::kName), 3U);
}

TEST_F(Names, OneAnswerServesEveryoneWhoAskedForTheNameOnce) {
  show_that_the_gateway_is_new();
  answer_names(false);
  ASSERT_EQ(first.ask("Mail.Test"), 0U);
  ASSERT_EQ(first.ask("mail.test"), 0U);
  ASSERT_EQ(second.ask("MAIL.test"), 0U);
  const auto answer = [&](std::string_view name) {
    gateway.send(Message{Msg::kNameResponse}
                     .add(Tag::kAnsweredName, to_bytes(name))
                     .add_number(Tag::kResolvedAddress, 4, kPrivateHost));
    return client_has_caught_up();
  };

  ASSERT_TRUE(answer("other.test"));
  EXPECT_THAT(first.answers(), IsEmpty());
  ASSERT_TRUE(answer("mail.TEST"));
  ASSERT_TRUE(answer("mail.test"));
  EXPECT_THAT(first.answers(), ElementsAre(kIntranet));
  EXPECT_THAT(second.answers(), ElementsAre(kIntranet));
}

}  // namespace
}  // namespace yrn::test
