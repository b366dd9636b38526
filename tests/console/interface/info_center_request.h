// Requests of the information center made as the command line makes them, for the words that
// the command line's checks would refuse before they reach the handler.

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "console/info_center/info_center.h"
#include "console/plane/message.h"
#include "console/plane/registry.h"

namespace yrn::test {

// A request of the information center with string words and the fixed element, handled as the
// command line would send it from `line`: the reply's error.
inline uint32_t ic_request(uint32_t line, uint32_t fixed_oid, uint32_t fixed,
                           const std::vector<std::pair<uint32_t, std::string>>& words) {
  CfgMsg* request = nullptr;
  EXPECT_EQ(CFG_CreateMsg(kCfgModuleCommandLine, 0, request), 0U);
  CFG_SetMsgOpType(request, kCfgOpCommand);
  CFG_SetTermIndex(request, line);
  EXPECT_EQ(CFG_AddMsgPara(request, 0, fixed_oid, kCfgParaU32, fixed, 4), 0U);
  for (const auto& [oid, text] : words) {
    EXPECT_EQ(CFG_AddMsgPara(request, 0, oid, kCfgParaString,
                             ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size())),
              0U);
  }
  CfgMsg* reply = nullptr;
  EXPECT_EQ(IC_CfgMsgProc(request, reply), 0U);
  uint32_t code = 0;
  uint32_t index = 0;
  CFG_GetMsgError(reply, code, index);
  CFG_FreeMsg(reply);
  return code;
}

}  // namespace yrn::test
