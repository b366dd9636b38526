// The information tables that the environment and the console register: the information center
// takes the row of an item by its id's module, kind and number, so row i of each table must carry
// number i of its own module and kind.

#include <gtest/gtest.h>
#include <yrn/environment.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log/info_registry.h"
#include "startup/console.h"

namespace yrn::test {
namespace {

TEST(InformationTables, EachRowIsTheOneItsIdSelects) {
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  ASSERT_EQ(start_console(), 0U);
  std::vector<std::string> names;
  for (const InfoModule& module : info_modules()) {
    names.emplace_back(module.name.data());
    for (size_t kind = 0; kind < kInfoKinds; ++kind) {
      const std::span<const InfoDesc> table = module.tables[kind];
      for (size_t row = 0; row < table.size(); ++row) {
        const InfoDesc& description = table[row];
        SCOPED_TRACE(testing::Message() << module.name.data() << " kind " << kind + 1 << " row "
                                        << row << std::hex << " id 0x" << description.info_id);
        EXPECT_EQ(info_module_id(description.info_id), module.id);
        EXPECT_EQ(info_kind_index(description.info_id), kind);
        EXPECT_EQ(info_number(description.info_id), row);
        EXPECT_NE(IC_GetLevelName(description.level), nullptr);
        EXPECT_TRUE(description.mnemonic && description.english && description.chinese);
      }
    }
  }
  // Start-up tasks register side by side, so their order is no fixed one.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"CFM", "CMD", "CMTM", "CSWM", "DIAGNOSE", "IFNET",
                                             "MEM", "SHELL", "SOCKET", "VSOCK", "VTY", "ZANTO"}));
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

}  // namespace
}  // namespace yrn::test
