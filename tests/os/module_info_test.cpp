#include "os/module_info.h"

#include <gmock/gmock.h>

#include <vector>

#include "support/library/console.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

constexpr size_t kHeader = 25;
constexpr size_t kLine = 80;

TEST(ModuleInfo, ShowsWhatIsIncludedInWholeLines) {
  test::start_os();
  std::vector<char> buffer(kHeader + 19 * kLine + 1, 'x');
  ASSERT_EQ(VOS_ShowModuleInfo(buffer), 0U);
  const std::string table = buffer.data();
  EXPECT_THAT(table,
              testing::StartsWith(
                  "\r\nModule Included Info:\r\n"
                  "SEMA4 ----------- ON      EVENT ----------- ON      QUEUE ----------- ON  "
                  "    \r\nMESSAGE --------- ON      ABSTIMER -------- OFF     RELATIMER"));
  EXPECT_THAT(table, testing::HasSubstr("\nINSPECT --------- OFF       --------------- ON  "));
  EXPECT_THAT(table, testing::EndsWith("ON      ----------------- OFF     \r\n"));

  for (const auto& [size, kept] :
       {std::pair{kHeader, size_t{0}}, {kHeader + 3 * kLine, kHeader + 2 * kLine}}) {
    std::vector<char> small(size, 'x');
    EXPECT_EQ(test::printed_by([&] { EXPECT_EQ(VOS_ShowModuleInfo(small), 1U); }),
              "\r\n ModuleInfo buffer overflow! \r\n");
    EXPECT_EQ(small.data(), table.substr(0, kept));
  }
  EXPECT_EQ(test::printed_by([] { VOS_ShowModuleInfo({}); }), "\r\n Null Pointer Error!");
}

}  // namespace
}  // namespace yrn
