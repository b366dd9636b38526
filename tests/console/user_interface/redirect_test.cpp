// Redirected TTY lines on pseudo-terminal ports, set up by an operator over telnet and reached
// through their reverse-telnet and raw ports on the library's stack: a stream each way arrives
// whole and in order at the line's speed, and a redirect moved to another line takes its ports.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/library/pty_line.h"
#include "support/pattern.h"
#include "typed_over_telnet.h"

namespace yrn::test {
namespace {

constexpr size_t kStream = 64 * 1024;
constexpr size_t kOpeningLength = 18;  // the reverse-telnet port's negotiation

// Printable bytes: no Ctrl-], which ends a connection, and no IAC.
std::string printable_stream(uint64_t seed) {
  std::string text;
  for (const uint8_t byte : pattern(kStream, seed)) text += static_cast<char>(33 + byte % 94);
  return text;
}

// The port's client and the peer on the line's serial side send a stream each, one after the
// other; each arrives whole on the far side.
void carry_both_ways(const Fd& client, const PtyLine& port, uint64_t seed) {
  const std::string to_line = printable_stream(seed);
  std::thread sender([&] { EXPECT_TRUE(send_all(client, to_bytes(to_line))); });
  const std::string at_line = port.receive(kStream);
  sender.join();
  EXPECT_EQ(digest_of(to_bytes(at_line)), digest_of(to_bytes(to_line)))
      << at_line.size() << " of " << kStream << " bytes reached the line";

  const std::string from_line = printable_stream(seed + 1);
  std::thread typist([&] { port.type(from_line); });
  const Bytes at_client = receive_up_to(client, kStream);
  typist.join();
  EXPECT_EQ(digest_of(at_client), digest_of(to_bytes(from_line)))
      << at_client.size() << " of " << kStream << " bytes reached the client";
}

TEST_F(TypedOverTelnet, RedirectedLinesCarryAStreamEachWayAndARedirectMovesWithItsPorts) {
  const PtyLine tty1(1, PtyLine::HotPlugged{});
  const PtyLine tty2(2, PtyLine::HotPlugged{});
  log_in();
  type("user-interface tty 1");
  type("speed 115200");
  type("undo shell");
  type("redirect");
  ASSERT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 3; }));
  EXPECT_EQ(settings_of(1).shell_disabled, 1U);

  for (const uint16_t port : {2001, 4001}) {
    SCOPED_TRACE(port);
    {
      const Fd client = connect_tcp(kStackAddress, port);
      ASSERT_TRUE(client);
      if (port == 2001) {
        EXPECT_EQ(receive_up_to(client, kOpeningLength).size(), kOpeningLength);
      }
      ASSERT_TRUE(eventually([] { return line_use(1) == kLineRedirected; }));
      carry_both_ways(client, tty1, port);
    }
    EXPECT_TRUE(eventually([] { return line_use(1) == kLineFree; }));
  }

  type("undo redirect");
  type("user-interface tty 2");
  type("undo shell");  // a redirected line takes no session
  type("redirect");
  EXPECT_EQ(settings_of(1).redirect, 0U);
  EXPECT_EQ(settings_of(2).redirect, 1U);
  ASSERT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 3; }));
  {
    const Fd client = connect_tcp(kStackAddress, 2002);
    ASSERT_TRUE(client);
    EXPECT_EQ(receive_up_to(client, kOpeningLength).size(), kOpeningLength);
    ASSERT_TRUE(send_all(client, to_bytes("to line 2")));
    EXPECT_EQ(tty2.receive(9), "to line 2");
  }
  EXPECT_FALSE(connect_tcp(kStackAddress, 2001)) << "line 1's port is closed";
  EXPECT_FALSE(connect_tcp(kStackAddress, 4001));
}

}  // namespace
}  // namespace yrn::test
