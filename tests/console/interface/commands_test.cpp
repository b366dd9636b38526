// The interface commands typed on a terminal: entering, describing, displaying and deleting an
// interface, the E1 controller's channel sets, and the dispatch of requests that no handler takes.

#include "console/interface/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/plane/message.h"
#include "net/iface/creators.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "net/iface/names.h"
#include "os/global_section.h"
#include "support/library/recording_terminal.h"

namespace yrn::test {
namespace {

std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += text;
  return all;
}

IFNET_S* find(const std::string& name) {
  const GlobalSection hold;
  return IF_GetIfByName(name);
}

TEST(InterfaceCommands, ALoopBackIsMadeDescribedShownAndDeletedFromItsOwnView) {
  RecordingTerminal terminal;
  terminal.type("interface loopback5");
  EXPECT_EQ(terminal.view(), "LoopBack5");
  IFNET_S* loopback = find("LoopBack5");
  ASSERT_NE(loopback, nullptr);
  const uint32_t index = loopback->if_ulIfIndex;
  terminal.type("description x");
  EXPECT_STREQ(loopback->if_szDescript.data(), "x");
  // Neither the MTU nor shutdown is a loopback's command.
  terminal.type("mtu 1000");
  terminal.type("shutdown");
  EXPECT_EQ(loopback->if_ulMtu, 1500U);
  EXPECT_EQ(loopback->if_ulState, 0U);
  terminal.display();
  terminal.type("display this");
  EXPECT_NE(joined(terminal.display()).find("\r\n description x"), std::string::npos);
  terminal.type("display interface loopback5");
  EXPECT_EQ(joined(terminal.display()),
            "\r\nLoopBack5 current state : UP   \r\nLine protocol current state :UP (spoofing)\r\n"
            "Description : x \r\nThe Maximum Transmit Unit is 1500 bytes\r\n");
  // Typed in the view that it deletes: the line runs in the system view, and the terminal
  // that stood in the deleted view is moved back there.
  terminal.type("undo interface loopback5");
  EXPECT_EQ(terminal.view(), "system");
  EXPECT_EQ(find("LoopBack5"), nullptr);
  {
    const GlobalSection hold;
    EXPECT_EQ(IF_GetIfByIndex(index), nullptr);
  }
  terminal.type("undo interface loopback5");  // gone already: nothing to do
  EXPECT_EQ(terminal.view(), "system");
}

}  // namespace
}  // namespace yrn::test
