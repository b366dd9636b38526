// Both proxy clients against a proxy that follows a script, byte for byte.

#include <gtest/gtest.h>

#include <poll.h>

#include <future>

#include "host/parker.h"
#include "support/network.h"
#include "tunnel/link/proxy/http.h"
#include "tunnel/link/proxy/socks5.h"

namespace yrn {
namespace {

using namespace test;

constexpr HostEndpoint kGateway{ipv4(192, 0, 2, 7), 443};
constexpr ProxyResult kConnected = ProxyResult::kConnected;
constexpr ProxyResult kFailed = ProxyResult::kFailed;
constexpr ProxyResult kRefused = ProxyResult::kNotAuthenticated;

struct Step {
  std::string request;  // empty for an HTTP request that need only be complete
  std::string answer;
  bool on_new_connection = false;
};

struct Script {
  const char* name;
  ProxyResult result;
  std::vector<Step> steps;
  std::string user = "joe";
  std::string password = "pw";
};

class ScriptedProxy : public testing::Test {
 protected:
  ScriptedProxy() { isolate_network(); }

  ProxyRoute route_for(const Script& script) const {
    return {kGateway,
            {kLoopback, local_port(listener)},
            {.user = script.user, .password = script.password},
            [] { return false; }};
  }

  // Gives the last connection.
  Fd play(const Script& script) const {
    Fd connection = accept_tcp(listener);
    for (const Step& step : script.steps) {
      if (step.on_new_connection) {
        shutdown(connection.get(), SHUT_WR);
        connection = accept_tcp(listener);
      }
      std::string request = to_text(receive_up_to(connection, step.request.size()));
      if (!step.request.empty()) {
        EXPECT_EQ(request, step.request);
      }
      for (int i = 0; i < 9999 && step.request.empty() && !request.ends_with("\r\n\r\n"); ++i) {
        request += to_text(receive_up_to(connection, 1));
      }
      for (const char byte : step.answer) send_all(connection, bytes_at(&byte, 1));
    }
    return connection;
  }

  // A connected socket must lead straight to what follows the last answer; any other is closed.
  void check(ProxyResult (*connect)(const ProxyRoute&, HostSocket&), const Script& script) {
    SCOPED_TRACE(script.name);
    listener = listen_tcp();
    HostSocket socket;
    auto result = std::async([&] { return connect(route_for(script), socket); });
    const Fd connection = play(script);
    if (script.result == kConnected) send_all(connection, bytes_of("!"));
    shutdown(connection.get(), SHUT_WR);
    ASSERT_EQ(result.get(), script.result);

    if (script.result == kConnected) {
      uint8_t first = 0;
      ASSERT_TRUE(CSWM_TcpBlockRecv(socket.get(), {&first, 1}, kNoDeadline, [] { return false; }));
      EXPECT_EQ(first, '!');
    } else {
      EXPECT_TRUE(receive_up_to(connection).empty());
    }
  }

  Fd listener;
};

TEST_F(ScriptedProxy, Http) {
  const std::string start =
      "CONNECT 192.0.2.7:443 HTTP/1.0\r\n"
      "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)\r\n";
  const std::string plain = start +
                            "Host: 192.0.2.7\r\nProxy-Connection: Keep-Alive\r\n"
                            "Pragma: no-cache\r\nContent-Length: 0\r\n\r\n";
  const std::string no_one = start +
                             "Proxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n"
                             "Host: 192.0.2.7\r\nPragma: no-cache\r\nProxy-Authorization: Basic ";
  const std::string basic = no_one + "am9lOnB3\r\n\r\n";
  const std::string ok = "HTTP/1.1 200 Connection established\r\nVia: test\r\n\r\n";
  const std::string demand = "HTTP/1.1 407 Who are you\r\n";
  const std::string ask_basic = demand + "proxy-authenticate:  basic realm=\"x\"\r\n";
  const std::string ask_ntlm = demand + "Proxy-Authenticate: NTLM\r\n\r\n";
  const std::string ask_both = ask_basic + "Proxy-Authenticate: NTLM\r\n\r\n";
  const std::string challenge =
      ask_basic + "Proxy-Authenticate: NTLM TlRMTVNTUAACAAAAAAAAAAAAAAABAgAAASNFZ4mrze8=\r\n\r\n";

  const std::vector<Script> scripts{
      {"open", kConnected, {{plain, ok}}},
      {"bare line feeds", kConnected, {{plain, "HTTP/1.0 200 OK\n\n"}}},
      {"forbidden", kFailed, {{plain, "HTTP/1.1 403 No\r\n\r\n"}}},
      {"not HTTP", kFailed, {{plain, "HTTP/2.7 200 OK\r\n\r\n"}}},
      {"cut short", kFailed, {{plain, "HTTP/1.1 200 OK\r\n"}}},
      {"endless head", kFailed, {{plain, "HTTP/1.1 200 " + std::string(9000, 'x') + "\r\n\r\n"}}},
      {"no known scheme", kRefused, {{plain, demand + "Proxy-Authenticate: Negotiate\r\n\r\n"}}},
      {"a body that looks like an answer",
       kRefused,
       {{plain, ask_basic + "Content-Length: 19\r\n\r\nHTTP/1.1 200 OK\r\n\r\n"},
        {basic, ask_basic + "\r\n"}}},
      {"says close",
       kConnected,
       {{plain, ask_basic + "Proxy-Connection: close\r\n\r\n"}, {basic, ok, true}}},
      {"closes behind its body",
       kConnected,
       {{plain, ask_basic + "\r\nGo away"}, {basic, ok, true}}},
      {"no credentials", kConnected, {{plain, ask_both}, {no_one + "\r\n\r\n", ok}}, "", ""},
      {"NTLM refused, Basic taken",
       kConnected,
       {{plain, ask_both}, {"", challenge}, {"", ask_both}, {basic, ok}}},
      {"NTLM with no challenge", kRefused, {{plain, ask_ntlm}, {"", demand + "\r\n"}}},
      {"NTLM redirected",
       kRefused,
       {{plain, ask_ntlm}, {"", challenge}, {"", "HTTP/1.1 302 Elsewhere\r\n\r\n"}}},
  };
  for (const Script& script : scripts) check(CSWM_ConnectServerByHTTPProxy, script);
}

TEST_F(ScriptedProxy, HttpGivesASilentProxyTheTimeOfADirectConnect) {
  listener = listen_tcp();
  HostSocket socket;
  auto result = std::async(std::launch::async,
                           [&] { return CSWM_ConnectServerByHTTPProxy(route_for({}), socket); });
  const Fd silent = accept_tcp(listener);
  ASSERT_FALSE(receive_head(silent).empty());
  advance_monotonic_clock(kConnectTimeout);
  EXPECT_EQ(result.get(), kFailed);
  EXPECT_FALSE(socket);
  pollfd second_call{listener.get(), POLLIN, 0};
  EXPECT_EQ(poll(&second_call, 1, 0), 0) << "after the time is up";
}

std::string wire(std::string_view hex) { return to_text(from_hex(hex)); }

const std::string kGreeting = wire("05 02 00 02");

TEST_F(ScriptedProxy, Socks5) {
  const Step open{kGreeting, wire("05 00")};
  const Step guarded{kGreeting, wire("05 02")};
  const std::string login = wire("01 03 6a6f65 02 7077");
  const std::string request = wire("05 01 00 01 c0000207 01bb");
  const Step granted{request, wire("05 00 00 01 7f000001 1234")};

  const std::vector<Script> scripts{
      {"open", kConnected, {open, granted}},
      {"password", kConnected, {guarded, {login, wire("01 00")}, granted}},
      {"wrong password", kRefused, {guarded, {login, wire("01 01")}}},
      {"no user", kRefused, {guarded}, ""},
      {"a user too long for the wire", kRefused, {guarded}, std::string(256, 'u')},
      {"no common method", kFailed, {{kGreeting, wire("05 ff")}}},
      {"version 4", kFailed, {{kGreeting, wire("04 00")}}},
      {"gateway refused", kFailed, {open, {request, wire("05 05 00 01 00000000 0000")}}},
      {"bound to a name", kFailed, {open, {request, wire("05 00 00 03 03616263 0000")}}},
      {"cut short", kFailed, {open, {request, wire("05 00 00 01 7f")}}},
  };
  for (const Script& script : scripts) check(CSWM_ConnectServerBySocks5Proxy, script);
}

TEST_F(ScriptedProxy, Socks5RelaysOnlyWholeDatagramsOfTheGateway) {
  listener = listen_tcp();
  const Fd taken = bind_udp(9941);
  const Fd relay = bind_udp(0x1234);
  const Script script{"associate",
                      kConnected,
                      {{kGreeting, wire("05 00")},
                       {wire("05 03 00 01 00000000 26d6"), wire("05 00 00 01 00000000 1234")}}};
  HostSocket socket;
  auto opening = std::async([&] { return Socks5_UDP_Open(route_for(script), socket); });
  const Fd control = play(script);
  const auto association = opening.get();
  ASSERT_TRUE(association);

  Bytes datagram = from_hex("0000 00 01 c0000207 01bb 6869");
  EXPECT_EQ(Socks5_udp_Send(*association, socket.get(), bytes_of("hi")), 12);
  EXPECT_EQ(receive_up_to(relay, 12), datagram);

  const HostEndpoint from_relay{kLoopback, 0x1234};
  const auto relayed = Socks5_udp_Recv(*association, datagram, from_relay);
  ASSERT_TRUE(relayed);
  EXPECT_EQ(text_of(*relayed), "hi");
  EXPECT_FALSE(Socks5_udp_Recv(*association, datagram, {kLoopback, 0x1235}));
  for (const char* const bad : {"0000 01 01 c0000207 01bb 6869", "0000 00 01 c0000208 01bb 6869",
                                "0000 00 03 c0000207 01bb 6869", "0000 00 01 c0000207 01"}) {
    datagram = from_hex(bad);
    EXPECT_FALSE(Socks5_udp_Recv(*association, datagram, from_relay)) << bad;
  }
  // The gateway's empty datagram counts against the channel, so it must be told from a stranger's.
  datagram = from_hex("0000 00 01 c0000207 01bb");
  const auto empty = Socks5_udp_Recv(*association, datagram, from_relay);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace yrn
