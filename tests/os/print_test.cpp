#include "os/print.h"

#include <gtest/gtest.h>

#include <thread>

#include "os/arithmetic64.h"

namespace yrn {
namespace {

class Print : public testing::Test {
 protected:
  Print() {
    VOS_SetPrintHook([](const char* text) {
      printed_ += text;
      return 7U;
    });
  }
  static std::string take() { return std::exchange(printed_, ""); }

  static inline std::string printed_;
};

TEST_F(Print, LongTextsAreCutAndBadFormatsReplaced) {
  EXPECT_EQ(vos_printf("%s", std::string(5000, 'x').c_str()), 7);
  EXPECT_EQ(take(), std::string(999, 'x'));
  vos_printf(std::string(800, 'y').c_str());
  EXPECT_EQ(take().size(), 800);
  vos_printf(std::string(801, 'y').c_str());
  EXPECT_EQ(take(), "\r\n### vos printf error: format string is too long. ###\r\n");
  EXPECT_EQ(VOS_GetErrorNo(), kPrintFormatTooLong);
  vos_printf(nullptr);
  EXPECT_EQ(VOS_GetErrorNo(), kPrintFormatFailed);
}

TEST_F(Print, OnlyTheSameThreadIsRefusedWhileAPrintRuns) {
  VOS_SetPrintHook([](const char* text) {
    printed_ += text;
    if (printed_ == "outer") {
      EXPECT_EQ(vos_printf(" nested"), 1);
      std::thread([] { vos_printf(" other"); }).join();
    }
    return 0U;
  });
  vos_printf("outer");
  EXPECT_EQ(take(), "outer other");
}

TEST_F(Print, HexDumpGroupsItsBytes) {
  VOS_MiniPrintHex(std::vector<uint8_t>(33, 0xA5));
  const std::string group = " a5a5a5a5a5a5a5a5";
  EXPECT_EQ(take(), group + group + group + group + "\r\n a5");
}

using Arithmetic64 = Print;

TEST_F(Arithmetic64, CarriesAndRefuses) {
  uint32_t high = 9, low = 9;
  const auto result = [&] { return uint64_t{high} << 32 | low; };
  EXPECT_EQ(VOS_64Sub(0, 1, 1, 0, high, low), 1);
  EXPECT_EQ(result(), 0x900000009);
  EXPECT_EQ(VOS_64SubInPlace(0, 10, high, low), 0);
  EXPECT_EQ(result(), 0x8FFFFFFFF);
  EXPECT_EQ(VOS_64Multi32(0x7FFFFFFF, 0xFFFFFFFF, 2, high, low), 0);
  EXPECT_EQ(result(), 0xFFFFFFFFFFFFFFFE);
  EXPECT_EQ(VOS_64Multi32(1, 0xFFFFFFFF, 0x80000001, high, low), 1);
  EXPECT_EQ(result(), 0);
  EXPECT_EQ(VOS_64Div32Round(0, 1, 0, high, low), 1);
  EXPECT_EQ(take(), "\r\nVOS_64Multi32 overflow!\r\n\r\nVOS_64Div32 divide zero error!\r\n");

  const uint32_t roundings[][3] = {{1, 3, 0},  {3, 7, 0}, {4, 7, 1},
                                   {10, 4, 3}, {5, 1, 5}, {0xFFFFFFFE, 0xFFFFFFFF, 1}};
  for (const auto& [dividend, divisor, quotient] : roundings) {
    EXPECT_EQ(VOS_64Div32Round(0, dividend, divisor, high, low), 0);
    EXPECT_EQ(result(), quotient) << dividend << " / " << divisor;
  }
}

}  // namespace
}  // namespace yrn
