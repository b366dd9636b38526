// A command message as the command line would send it, handed straight to a module's handler, for
// the tests of the handlers: the result, and the error that the reply carries.

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "console/plane/message.h"
#include "console/plane/registry.h"

namespace yrn::test {

using RecordValue = std::variant<uint32_t, std::string>;
using HandlerRecords = std::vector<std::pair<uint32_t, RecordValue>>;

struct HandlerOutcome {
  uint32_t result;
  uint32_t error;
};

inline HandlerOutcome send_to_handler(CfgMsgHandler handler, const HandlerRecords& records,
                                      uint32_t terminal, uint32_t sender) {
  CfgMsg* request = nullptr;
  EXPECT_EQ(CFG_CreateMsg(sender, 0, request), 0U);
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
  HandlerOutcome outcome{handler(request, reply), 0};
  EXPECT_NE(reply, nullptr);
  uint32_t index = 0;
  CFG_GetMsgError(reply, outcome.error, index);
  CFG_FreeMsg(reply);
  return outcome;
}

}  // namespace yrn::test
