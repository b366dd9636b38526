// The diagnostic run typed over telnet: a Ctrl-C that waits when a command ends stops the run
// after that command.

#include <gtest/gtest.h>

#include <string>

#include "support/pattern.h"
#include "typed_over_telnet.h"

namespace yrn::test {
namespace {

TEST_F(TypedOverTelnet, ACtrlCTypedDuringTheDiagnosticRunStopsItAfterTheCommand) {
  log_in();
  const std::string shown = type(std::string("display diagnostic-information\r") + '\x03');
  EXPECT_EQ(count_in(shown, "  ===============display clock===============\r\n"), 1U) << shown;
  EXPECT_NE(shown.find(" UTC "), std::string::npos) << "the first command ran: " << shown;
  EXPECT_EQ(shown.find("display version"), std::string::npos) << "the run went on: " << shown;
}

}  // namespace
}  // namespace yrn::test
