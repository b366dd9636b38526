/*
 * Checks the helper functions that need no socket: parsing a dotted address, finding hosts in the
 * configured table by name or address, and reading the own host name. The host cases write to the
 * global table directly.
 */
#include "net/socket/kit.h"

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "net/socket/errors.h"
#include "net/socket/types.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

TEST(SocketKit, OnlyAPlainDottedQuadIsAnAddress) {
  EXPECT_EQ(SOCK_InetAddr("10.1.2.3"), swap32(0x0A010203));
  // Leading zeros do not mean octal: "010" is 10, or 0x0A. Three digits are the limit, so "0001"
  // below is refused.
  EXPECT_EQ(SOCK_InetAddr("010.0.0.255"), swap32(0x0A0000FF));
  for (const char* text : {"", "1.2.3", "1.2.3.256", ".1.2.3.4", "1..2.3.4", "1.2.3.4.", "a.b.c.d",
                           "1.2.3.-4", "1.2.3. 4", "1.2.3.4.5", "0001.002.003.004"}) {
    EXPECT_EQ(SOCK_InetAddr(text), kInetAddrNone) << text;
  }
}

TEST(SocketKit, HostsAreFoundByNameAndByAnyOfTheirAddresses) {
  test::start_os();
  host_table().g_astIpHost[0] = {{"mail"}, {{{"10.0.0.1"}, {"10.0.0.2"}, {"10.0.0.9"}}}, 2};
  EXPECT_EQ(SOCK_GetHostByName("mail"), nullptr);
  host_table().g_lIpHostNum = 1;

  EXPECT_STREQ(SOCK_GetHostByName("mail")->address.data(), "10.0.0.1");
  EXPECT_STREQ(SOCK_GetHostByAddr("10.0.0.2", kAfInet)->name.data(), "mail");
  EXPECT_EQ(SOCK_GetHostByAddr("10.0.0.9", kAfInet), nullptr);
  EXPECT_EQ(SOCK_GetHostByAddr("10.0.0.2", kAfIsIs), nullptr);
}

TEST(SocketKit, HostNameIsCutToTheBuffer) {
  host_table().own_name = {"router"};
  std::array<char, 5> name{"xxxx"};
  EXPECT_EQ(SOCK_GetHostName(name.data(), -1), kEInval);
  // A length of zero succeeds but must not even write a terminator.
  EXPECT_EQ(SOCK_GetHostName(name.data(), 0), 0);
  EXPECT_STREQ(name.data(), "xxxx");
  // Four bytes hold three characters and the terminator, hence "rou".
  EXPECT_EQ(SOCK_GetHostName(name.data(), 4), 0);
  EXPECT_STREQ(name.data(), "rou");
}

}  // namespace
}  // namespace yrn
