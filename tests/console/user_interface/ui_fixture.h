// The started console with the standard line types and a session on a recording TTY line, from
// which the user-interface handlers are sent and which sees their texts.

#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "../session/session_fixture.h"
#include "base/bytes.h"
#include "console/cli/term_state.h"
#include "console/plane/message.h"
#include "console/plane/registry.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/login.h"
#include "console/user_interface/ranges.h"
#include "console/user_interface/view_entry.h"
#include "console/vty/line_types.h"

namespace yrn::test {

using Value = std::variant<uint32_t, std::string>;
using Records = std::vector<std::pair<uint32_t, Value>>;

struct Outcome {
  uint32_t result;
  uint32_t error;
};

class UserInterface : public SessionTest {
 protected:
  UserInterface() {
    // The standard table's types: 1 console, 32 TTY, 1 AUX and 15 VTY lines.
    LINE_InitTypeVector();
    for (const auto& [kind, count] :
         {std::pair{kLineCon, 1}, {kLineTty, 32}, {kLineAux, 1}, {kLineVty, 15}}) {
      LINE_RegisterType(kind, count - 1);
    }
    open(tty_);
    tty_.take_new();
  }
  ~UserInterface() override {
    g_ulLineDebug = 0;
    g_ulMaxVtyUser = kLineDefaultMaxVty;
    g_ulTelnetUserNum = 0;
  }

  // Sends the records to the handler from the recording line's terminal.
  Outcome send(CfgMsgHandler handler, const Records& records, uint32_t terminal = 1) const {
    CfgMsg* request = nullptr;
    EXPECT_EQ(CFG_CreateMsg(1, 0, request), 0U);
    CFG_SetMsgOpType(request, kCfgOpCommand);
    CFG_SetTermIndex(request, terminal);
    for (const auto& [oid, value] : records) {
      if (const auto* number = std::get_if<uint32_t>(&value)) {
        EXPECT_EQ(CFG_AddMsgPara(request, 0, oid, kCfgParaU32, *number, 4), 0U);
      } else {
        EXPECT_EQ(
            CFG_AddMsgPara(request, 0, oid, kCfgParaString, bytes_of(std::get<std::string>(value))),
            0U);
      }
    }
    CfgMsg* reply = nullptr;
    Outcome outcome{handler(request, reply), 0};
    EXPECT_NE(reply, nullptr);
    uint32_t index = 0;
    CFG_GetMsgError(reply, outcome.error, index);
    CFG_FreeMsg(reply);
    return outcome;
  }

  // The view and prompt name of the recording line's terminal.
  std::string where() const {
    const CliTermState* state = EXEC_GetCliState(tty_.line());
    if (state == nullptr || state->view == nullptr) return "none";
    return std::string(state->view->name) + " " + state->view_name;
  }

  RecordingLine tty_{1};
};

}  // namespace yrn::test
