// Only a session can be asked: without one each prompt ends at once with kExecPromptTimedOut.

#include "console/terminal/prompts.h"

#include <array>

#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr uint32_t kConfirmFlags = 10;
constexpr uint32_t kConfirmSeconds = 30;

}  // namespace

uint32_t EXEC_GetInput(uint32_t /*line*/, std::span<char> /*answer*/, uint32_t /*max_length*/,
                       uint32_t /*flags*/, uint32_t /*timeout_seconds*/) {
  VOS_Assert_X(false);  // a prompt on a line without session
  return kExecPromptTimedOut;
}

uint32_t EXEC_GetInputUntil(uint32_t /*line*/, std::span<char> /*answer*/, uint32_t /*max_length*/,
                            uint32_t /*flags*/, uint32_t /*timeout_seconds*/,
                            std::span<const char, kExecQuitCharacters> /*quit_characters*/) {
  return kExecPromptTimedOut;
}

uint32_t EXEC_GetYesNo(uint32_t /*line*/, std::span<char> /*answer*/, uint32_t /*max_length*/,
                       uint32_t /*flags*/, uint32_t /*timeout_seconds*/) {
  VOS_Assert_X(false);  // a prompt on a line without session
  return kExecPromptTimedOut;
}

uint32_t EXEC_Confirm(uint32_t line) {
  std::array<char, 2> answer{};
  const uint32_t result = EXEC_GetYesNo(line, answer, 1, kConfirmFlags, kConfirmSeconds);
  if (result != kExecAnswered) return result;
  return answer[0] == 'Y' || answer[0] == 'y' ? kExecAnswered : kExecPromptBroken;
}

}  // namespace yrn
