#include "log/memory_warnings.h"

#include "log/info_center.h"

namespace yrn {
namespace {

constexpr uint32_t kMemoryWarning = 0x161000;
constexpr InfoDesc kDescriptions[] = {{kMemoryWarning, 5, "WARNING", "[string]", "[string]"}};

}  // namespace

void VOS_MemRegInfoDesc() { IC_RegInfoDesc("Mem", kDescriptions); }

void VOS_SendWarningInfo(std::string_view text) {
  if (!text.empty()) send_info(kMemoryWarning, {text});
}

}  // namespace yrn
