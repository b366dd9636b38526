// The interface layer's full start-up while the tunnel carries a TCP transfer to a host behind
// the gateway: the stack's interface and every packet's output must live through it.

#include <gtest/gtest.h>

#include <deque>
#include <future>

#include "net/iface/creators.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "net/iface/operations.h"
#include "net/ip/address.h"
#include "os/global_section.h"
#include "support/client/socket_fixture.h"
#include "support/pattern.h"

namespace yrn {
namespace {

using namespace test;

uint32_t accept_port(IF_PORT_S&, uint32_t&, const uint32_t*, uint32_t) { return 0; }

using LiveStart = SocketTest;

TEST_F(LiveStart, TheFullStartUpLeavesARunningTransferWhole) {
  std::deque<IF_PORT_S> ports;
  for (const auto& [name, number] :
       {std::pair{"Ethernet0/1", 1}, std::pair{"Serial0/2", 2}, std::pair{"E1 0/3", 3}}) {
    IF_PORT_S& port = ports.emplace_back();
    std::string_view(name).copy(port.szName.data(), port.szName.size() - 1);
    port.usPort = static_cast<uint16_t>(number);
    port.pfRegister = accept_port;
    if (ports.size() > 1) ports[ports.size() - 2].pNext = &port;
  }
  IF_SetBoardPortList(0, &ports.front());

  const TunnelSocket socket = TunnelSocket::connected_to(kEchoPort);
  const Bytes sent = pattern(4'000'000);
  std::future<Bytes> echoed = std::async(std::launch::async, [&] { return socket.echo(sent); });
  ASSERT_EQ(IFNET_Init(), 0U);
  EXPECT_EQ(echoed.get(), sent);

  const GlobalSection section;
  for (const auto& [name, position] :
       {std::pair{"Ethernet0/1", 1U}, std::pair{"Serial0/2", 2U}, std::pair{"E1 0/3", 3U}}) {
    const IFNET_S* ifnet = IF_GetIfByName(name);
    ASSERT_NE(ifnet, nullptr) << name;
    EXPECT_EQ(ifnet->if_ulHwPosition, position) << name;
    EXPECT_EQ(ifnet->ulProperty & kIfTemporary, 0U) << name;
  }
  const IFNET_S* inloopback = IF_GetIfByName("InLoopBack0");
  ASSERT_NE(inloopback, nullptr);
  EXPECT_NE(inloopback->if_ulIfIndex, kStackIfIndex);
  EXPECT_TRUE(IP_IfHasAddrMask(inloopback, 0x0100007F, 0x000000FF));
  EXPECT_NE(IF_GetIfByName("NULL0"), nullptr);
  EXPECT_NE(IF_GetIfByIndex(kStackIfIndex), nullptr);
  IF_SetBoardPortList(0, nullptr);
}

}  // namespace
}  // namespace yrn
