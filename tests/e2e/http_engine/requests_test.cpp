// Forms are made by calls that libcurl has deprecated.
#define CURL_DISABLE_DEPRECATION

#include "e2e/http_engine/fixture.h"

namespace yrn {
namespace {

using namespace test;
using testing::HasSubstr;
using testing::Not;
using Requests = EngineTest;

TEST_F(Requests, LargeBodiesPassIntactBothWays) {
  const std::string content = to_text(pattern(8 << 20));
  for (const std::string& site : {kSite, kSecureSite}) {
    easy.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(content.size()));
    easy.set(CURLOPT_POSTFIELDS, content.data());
    EXPECT_TRUE(easy.fetch(site + "/echo") == content) << site;
  }
}

TEST_F(Requests, FormTakesTextsLengthsAndArrays) {
  curl_httppost* first = nullptr;
  curl_httppost* last = nullptr;
  const curl_forms file[] = {
      {CURLFORM_BUFFER, "a.bin"}, {CURLFORM_BUFFERPTR, "x\0yz"}, {CURLFORM_END, nullptr}};
  ASSERT_EQ(yrn_http_formadd(&first, &last, CURLFORM_COPYNAME, "greeting", CURLFORM_COPYCONTENTS,
                             "hello there", CURLFORM_CONTENTSLENGTH, 5L, CURLFORM_END),
            CURL_FORMADD_OK);
  ASSERT_EQ(yrn_http_formadd(&first, &last, CURLFORM_COPYNAME, "file", CURLFORM_ARRAY, file,
                             CURLFORM_BUFFERLENGTH, 3L, CURLFORM_END),
            CURL_FORMADD_OK);
  EXPECT_EQ(yrn_http_formadd(&first, &last, CURLFORM_COPYNAME, "a", 999, CURLFORM_END),
            CURL_FORMADD_UNKNOWN_OPTION);

  easy.set(CURLOPT_HTTPPOST, first);
  const std::string sent = easy.fetch(kSite + "/echo");
  EXPECT_THAT(sent, HasSubstr("name=\"greeting\"\r\n\r\nhello\r\n"));
  EXPECT_THAT(sent, HasSubstr("filename=\"a.bin\""));
  EXPECT_THAT(sent, HasSubstr(std::string("\r\n\r\nx\0y\r\n", 9)));
  yrn_http_formfree(first);
}

TEST_F(Requests, OptionsYieldsToOtherChoicesOfMethod) {
  using Choice = std::function<void()>;
  const Choice options = [&] { easy.set(CURLOPT_HTTPOPTIONS, 1L); };
  const Choice get = [&] { easy.set(CURLOPT_HTTPOPTIONS, 0L); };
  const Choice custom = [&] { easy.set(CURLOPT_CUSTOMREQUEST, "PATCH"); };
  const Choice no_body = [&] { easy.set(CURLOPT_NOBODY, 1L); };
  const Choice post = [&] { easy.set(CURLOPT_POSTFIELDS, "a=b"); };
  const std::pair<std::vector<Choice>, std::string> cases[] = {
      {{options}, "OPTIONS"},       {{}, "GET"},
      {{options, get}, "GET"},      {{post, get}, "GET"},
      {{custom, options}, "PATCH"}, {{options, custom}, "PATCH"},
      {{no_body, options}, "HEAD"}, {{options, no_body}, "HEAD"},
      {{post, options}, "OPTIONS"}, {{options, post}, "POST"},
  };
  for (const auto& [choices, method] : cases) {
    easy.reset();
    for (const Choice& choose : choices) choose();
    EXPECT_EQ(easy.fetch(kSite + "/echo"), method == "POST" ? "a=b" : "");
    curl_header* header = nullptr;
    ASSERT_EQ(curl_easy_header(easy.get(), "X-Method", 0, CURLH_HEADER, -1, &header), CURLHE_OK);
    EXPECT_EQ(header->value, method);
  }
}

TEST_F(Requests, OnlyTheGatewayIsAskedForNames) {
  add_name("wiki.corp.test");
  add_name("localhost");
  setenv("http_proxy", "http://proxy.outside.test:3128", 1);
  setenv("no_proxy", "*", 1);
  easy.set(CURLOPT_FOLLOWLOCATION, 1L);
  // Wherever the host's resolver would send a query, it arrives here.
  must_run("ip route add local 0.0.0.0/0 dev lo");
  const Fd host_dns = bind_udp(53);

  EXPECT_THAT(easy.fetch(kSite + "/redirect?to=http://wiki.corp.test/head"),
              HasSubstr("Host: wiki.corp.test\r\n"));
  EXPECT_THAT(easy.fetch("http://localhost/head"), HasSubstr("Host: localhost\r\n"));
  EXPECT_EQ(easy.perform("http://nowhere.corp.test/"), CURLE_COULDNT_RESOLVE_HOST);
  easy.fetch("http://10.77.0.1/head");
  EXPECT_EQ(gateway.count(Msg::kName), 4U);
  char query = 0;
  EXPECT_EQ(recv(host_dns.get(), &query, 1, MSG_DONTWAIT), -1);
}

TEST_F(Requests, HandlesOnAMultiHandleShareConnectionsAndGetTheTunnelsResults) {
  CURLM* multi = curl_multi_init();
  const auto run = [&](EasyHandle& handle, const std::string& url) {
    handle.set(CURLOPT_MTM, 1L);
    handle.set(CURLOPT_URL, url.c_str());
    EXPECT_EQ(curl_multi_add_handle(multi, handle.get()), CURLM_OK);
    int count = 0;
    while (curl_multi_perform(multi, &count) == CURLM_OK && count > 0) {
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    const CURLcode result = curl_multi_info_read(multi, &count)->data.result;
    curl_multi_remove_handle(multi, handle.get());
    return result;
  };
  {
    EasyHandle first;
    EXPECT_EQ(run(first, "http://nowhere.corp.test/"), CURLE_COULDNT_RESOLVE_HOST);
    EXPECT_EQ(run(first, kSite + "/connection"), CURLE_OK);
  }
  EasyHandle second;
  EXPECT_EQ(run(second, kSite + "/connection"), CURLE_OK);
  EXPECT_THAT(second.body, testing::EndsWith(" 2"));
  EXPECT_STREQ(second.info<char*>(CURLINFO_PRIMARY_IP), "10.77.0.1");
  EXPECT_EQ(yrn_http_multi_cleanup(multi), CURLM_OK);
}

TEST_F(Requests, ConnectOnlyCarriesAServerThatSpeaksFirst) {
  const Fd listener = listen_as_peer();
  easy.set(CURLOPT_CONNECT_ONLY, 1L);
  auto result = start("http://" + kPeer);
  const Fd peer = accept_tcp(listener);
  send_all(peer, to_bytes("hi"));
  ASSERT_EQ(result.get(), CURLE_OK);

  char heard[8] = {};
  size_t count = 0;
  ASSERT_TRUE(
      eventually([&] { return yrn_http_recv(easy.get(), heard, 7, &count) != CURLE_AGAIN; }));
  EXPECT_STREQ(heard, "hi");

  // Whatever a send has taken arrives, also when it is still on its way at the close.
  const Bytes data = pattern(32 << 20);
  size_t sent = 0;
  int refusals = 0;
  ASSERT_TRUE(eventually([&] {
    while (yrn_http_send(easy.get(), &data[sent], data.size() - sent, &count) == CURLE_OK) {
      sent += count;
    }
    return ++refusals == 100;
  }));
  yrn_http_disconnect(easy.get());
  EXPECT_EQ(digest_of(receive_up_to(peer)), digest_of(std::span(data).first(sent)));
}

TEST_F(Requests, VerboseLinesGoToTheLogWithoutSecrets) {
  testing::internal::CaptureStderr();
  easy.fetch(kSite + "/head");
  EXPECT_EQ(client.count_in_log("resolve dns finished!"), 0U);

  const TempDir dir;
  curl_slist* headers = yrn_http_slist_append(nullptr, "X-Token: sesame");
  easy.set(CURLOPT_HTTPHEADER, headers);
  easy.set(CURLOPT_COOKIEJAR, (dir / "jar").c_str());
  easy.set(CURLOPT_FOLLOWLOCATION, 1L);
  easy.set(CURLOPT_VERBOSE, 1L);
  easy.set(
      CURLOPT_DEBUGFUNCTION, +[](CURL*, curl_infotype, char*, size_t, void*) {
        ADD_FAILURE() << "the debug callback was called";
        return 0;
      });
  easy.fetch(kSecureSite + "/redirect?to=https://me:sesame@10.77.0.1/cookies");
  easy.fetch(kSite + "/redirect?to=/%25s%20x");
  easy.set(CURLOPT_COOKIELIST, "FLUSH");
  yrn_http_slist_free(headers);

  const std::string log = client.log();
  for (const char* text : {"resolve dns finished!", "  Trying 10.77.0.1... ", "lasting=***",
                           "/%25s%20x", "WARNING: failed to save cookies in"}) {
    EXPECT_THAT(log, HasSubstr(text));
  }
  for (const char* secret : {"sesame", "oat-biscuit"}) EXPECT_THAT(log, Not(HasSubstr(secret)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace yrn
