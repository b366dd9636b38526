// What the exported calls do not reach.

#include <gmock/gmock.h>
#include <sys/wait.h>

#include <algorithm>

#include "host/local_stream.h"
#include "http/engine/deny_answer.h"
#include "http/engine/forwarders.h"
#include "support/client/easy_handle.h"

namespace yrn {
namespace {

using test::EasyHandle;

TEST(RelayListener, RefusesEveryOtherProcess) {
  const host::LocalListener listener;
  const auto* address = reinterpret_cast<const sockaddr*>(listener.address().data());
  const socklen_t size = listener.address().size();
  const auto connects = [&] {
    return connect(host::open_local_stream().get(), address, size) == 0;
  };

  const pid_t stranger = fork();
  if (stranger == 0) _exit(connects() ? 0 : 1);
  int status = -1;
  waitpid(stranger, &status, 0);
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(connects());

  EXPECT_EQ(listener.accept(), -EAGAIN);
  EXPECT_TRUE(host::Descriptor(listener.accept()));
}

// A cache of connections has an easy handle of its own, which libcurl frees without a word.
TEST(HandleTable, KeepsNothingForTheHandlesThatLibcurlMakesForItself) {
  static std::vector<void*> blocks;
  const curl_calloc_callback noting_calloc = [](size_t count, size_t size) {
    return blocks.emplace_back(calloc(count, size));
  };
  ASSERT_EQ(curl_global_init_mem(CURL_GLOBAL_ALL, malloc, free, realloc, strdup, noting_calloc),
            CURLE_OK);
  CURL* easy = curl_easy_init();
  EXPECT_EQ(std::ranges::count_if(blocks, find_handle), 1);
  curl_multi_cleanup(curl_multi_init());
  curl_easy_cleanup(easy);
  EXPECT_EQ(std::ranges::count_if(blocks, find_handle), 0);
}

TEST(DenyAnswer, KnowsImagesByTheStartOfTheirExtension) {
  const std::pair<const char*, ImageType> cases[] = {
      {"a.JPG", ImageType::kJpg}, {"a.jp", ImageType::kJpg}, {"a.b.png", ImageType::kPng},
      {"a.bmp", ImageType::kBmp}, {"jpg", ImageType::kNone}, {"a.jpeg", ImageType::kNone},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(Curl_yrn_image_type(name), type) << name;
}

TEST(DenyAnswer, RedirectsAnImageAndWithTheFlagAnything) {
  EasyHandle easy;
  easy.set(CURLOPT_HEADERDATA, &easy.body);
  EngineHandle& handle = *find_handle(easy.get());
  EXPECT_FALSE(Curl_yrn_deny_check("page.html", handle));
  EXPECT_TRUE(Curl_yrn_deny_check("logo.png", handle));
  EXPECT_EQ(easy.body,
            "HTTP/1.1 302 Found\r\nlocation:\r\nContent-Type:image\r\nRefresh:0\r\n\r\n");
  EXPECT_EQ(easy.info(CURLINFO_RESPONSE_CODE), 302);

  Settings settings = handle.settings();
  settings.deny = true;
  EngineHandle denied(easy.get(), settings);
  EXPECT_TRUE(Curl_yrn_deny_check("page.html", denied));
  EXPECT_THAT(easy.body, testing::HasSubstr("acl_deny.html\r\nContent-Type:text/html\r\n"));
}

TEST(ShareLock, CallsTheCallbacksOnlyForSharedKinds) {
  std::string calls;
  CURLSH* share = yrn_http_share_init();
  yrn_http_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  yrn_http_share_setopt(share, CURLSHOPT_USERDATA, &calls);
  yrn_http_share_setopt(
      share, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data, curl_lock_access, void* text) {
        *static_cast<std::string*>(text) += "(";
      });
  yrn_http_share_setopt(
      share, CURLSHOPT_UNLOCKFUNC,
      +[](CURL*, curl_lock_data, void* text) { *static_cast<std::string*>(text) += ")"; });
  {
    EasyHandle easy;
    EXPECT_EQ(yrn_http_share_unlock(easy.get(), CURL_LOCK_DATA_COOKIE), CURLSHE_INVALID);
    easy.set(CURLOPT_SHARE, share);
    calls.clear();
    for (const curl_lock_data kind : {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS}) {
      EXPECT_EQ(yrn_http_share_lock(easy.get(), kind, CURL_LOCK_ACCESS_SINGLE), CURLSHE_OK);
      EXPECT_EQ(yrn_http_share_unlock(easy.get(), kind), CURLSHE_OK);
    }
    EXPECT_EQ(calls, "()");
  }
  EXPECT_EQ(yrn_http_share_cleanup(share), CURLSHE_OK);
}

}  // namespace
}  // namespace yrn
