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
#include "support/library/handler_request.h"

namespace yrn::test {

using Records = HandlerRecords;
using Outcome = HandlerOutcome;

class UserInterface : public SessionTest {
 protected:
  UserInterface() {
    // The standard table's types: 1 console, 32 TTY, 1 AUX and 15 VTY lines. Made anew over the
    // types of this process's console: a second fixture in the process would free the first
    // one's, whose pool is gone (see session_fixture.h).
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
  static Outcome send(CfgMsgHandler handler, const Records& records, uint32_t terminal = 1) {
    return send_to_handler(handler, records, terminal, 1);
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
