// What the OS layer tells about the machine and the program that it runs in.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yrn {

// Gateways read the platform's type and name, and know this client as type 1, "Windows".
inline constexpr uint32_t kOsTypeWindows = 1;
struct OsInfo {
  uint32_t type = 0;
  std::string_view name;
};
constexpr OsInfo VOS_GetOsInfo() { return {kOsTypeWindows, "Windows"}; }

// The directory of the host program, ending in '/'. Nothing if its path cannot be read or needs
// more than 511 characters.
std::optional<std::string> VOS_GetModuleDir();

// The library is a system of one board.
constexpr uint32_t VOS_GetSelfSlot() { return 0; }
constexpr uint32_t VOS_GetMainSlot() { return 0; }

// Writes to standard output while the configuration has the console switched on.
void OSAL_ConsoleOut(std::string_view text);

// Writes to standard output, whatever the configuration says.
[[gnu::format(printf, 1, 2)]] void OSAL_ConsolePrintf(const char* format, ...);

// The size of block memory. Set it before start-up.
inline constexpr uint32_t kDefaultMemoryMegabytes = 12;
uint32_t memory_size_megabytes();
void set_memory_size_megabytes(uint32_t megabytes);

// The memory offered to the block pool: one block, numbered 1, for the pool to allocate itself.
struct PhysicalBlockOffer {
  uint32_t flag = 0;
  void* start = nullptr;
  uint32_t size = 0;
};
uint32_t OSAL_GetPhyMemBlockNum();
std::optional<PhysicalBlockOffer> OSAL_GetPhyMemBlock(uint32_t number);

// Offers these blocks, numbered from 1, in its place: how tests give the pool several. Call it
// before start-up.
void offer_physical_blocks(std::vector<PhysicalBlockOffer> blocks);

// The frame address of the function that calls this.
[[gnu::always_inline]] inline uintptr_t OSAL_GetFramePointer() {
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

// memset that ignores a null destination.
void* OSAL_MemSet(void* destination, uint8_t byte, size_t length);

// The decimal number that follows `key` in `text`, cut to a byte; nothing if the key is absent.
std::optional<uint8_t> OSAL_GetKeyNumber(const char* text, const char* key);

}  // namespace yrn
