#include "os/host_services.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/immortal.h"
#include "host/process.h"
#include "os/config.h"

namespace yrn {
namespace {

struct MemoryOffer {
  std::atomic<uint32_t> megabytes{kDefaultMemoryMegabytes};
  std::optional<std::vector<PhysicalBlockOffer>> replacement;
};
Immortal<MemoryOffer> memory;

std::vector<PhysicalBlockOffer> offered_blocks() {
  if (memory->replacement) return *memory->replacement;
  return {{.flag = 1, .start = nullptr, .size = memory->megabytes << 20}};
}

}  // namespace

std::optional<std::string> VOS_GetModuleDir() {
  constexpr size_t kMaxLength = 511;
  const auto path = program_path();
  const size_t last_slash = path ? path->rfind('/') : std::string::npos;
  if (last_slash >= kMaxLength) return std::nullopt;
  return path->substr(0, last_slash + 1);
}

void OSAL_ConsoleOut(std::string_view text) {
  if (!vos_config().includes(VosModule::ZEP_ADP) || !vos_config().console_output) return;
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
}

void OSAL_ConsolePrintf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
}

uint32_t memory_size_megabytes() { return memory->megabytes; }

void set_memory_size_megabytes(uint32_t megabytes) { memory->megabytes = megabytes; }

uint32_t OSAL_GetPhyMemBlockNum() { return static_cast<uint32_t>(offered_blocks().size()); }

std::optional<PhysicalBlockOffer> OSAL_GetPhyMemBlock(uint32_t number) {
  const auto blocks = offered_blocks();
  if (number == 0 || number > blocks.size()) return std::nullopt;
  return blocks[number - 1];
}

void offer_physical_blocks(std::vector<PhysicalBlockOffer> blocks) {
  memory->replacement = std::move(blocks);
}

void* OSAL_MemSet(void* destination, uint8_t byte, size_t length) {
  return destination ? std::memset(destination, byte, length) : nullptr;
}

std::optional<uint8_t> OSAL_GetKeyNumber(const char* text, const char* key) {
  const char* found = std::strstr(text, key);
  if (!found) return std::nullopt;
  return static_cast<uint8_t>(std::strtol(found + std::strlen(key), nullptr, 10));
}

}  // namespace yrn
