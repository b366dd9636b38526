// The interface layer's information descriptions: their ids, places and levels, the parameter marks
// of each English template and its Chinese twin, and their registration.

#include "net/iface/information_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace yrn {
namespace {

// The parameter marks of a template, in order.
std::vector<std::string> marks(std::string_view text) {
  std::vector<std::string> out;
  for (size_t at = text.find('['); at != std::string_view::npos; at = text.find('[', at + 1)) {
    out.emplace_back(text.substr(at, text.find(']', at) - at + 1));
  }
  return out;
}

TEST(InterfaceInformation, EveryRowHasItsIdLevelAndTheSameMarksInBothLanguages) {
  const struct {
    std::span<const InfoDesc> table;
    size_t rows;
    uint32_t kind;
  } tables[] = {{IF_LogInfoTable(), kIfLogItems, 1}, {IF_TrapInfoTable(), kIfTrapItems, 2}};
  std::set<uint32_t> ids;
  for (const auto& table : tables) {
    EXPECT_EQ(table.table.size(), table.rows);
    for (size_t index = 0; index < table.table.size(); ++index) {
      const InfoDesc& row = table.table[index];
      SCOPED_TRACE(row.info_id);
      EXPECT_EQ(info_number(row.info_id), index);  // the row that the id selects
      EXPECT_TRUE(ids.insert(row.info_id).second);
      EXPECT_EQ(row.info_id >> 16, 0x50U);
      EXPECT_EQ(info_kind_bits(row.info_id) & 3, table.kind);
      const bool fib = row.info_id >= 0x501021 && row.info_id <= 0x501024;
      EXPECT_EQ(row.level, fib ? 7U : row.info_id == 0x502018 ? 4U : 5U);
      EXPECT_NE(std::string_view(row.english), "");
      EXPECT_NE(std::string_view(row.chinese), "");
      EXPECT_NE(std::string_view(row.mnemonic), "");
      EXPECT_EQ(marks(row.english), marks(row.chinese)) << row.english;
    }
  }
  // The rows that are named elsewhere in the layer.
  for (const uint32_t id : {0x501003U, 0x501028U, 0x501031U, 0x501036U, 0x509050U, 0x50202CU}) {
    EXPECT_TRUE(ids.contains(id)) << id;
  }
}

TEST(InterfaceInformation, BothTablesRegisterUnderTheLayersName) {
  IC_InitModuleList();
  EXPECT_EQ(IF_IcReg(), 0U);
  const std::optional<InfoModule> module = IC_FindModule(0x500000);
  ASSERT_TRUE(module.has_value());
  EXPECT_STREQ(module->name.data(), "IFNET");
  EXPECT_EQ(module->tables[0].data(), IF_LogInfoTable().data());
  EXPECT_EQ(module->tables[1].data(), IF_TrapInfoTable().data());
}

}  // namespace
}  // namespace yrn
