#include "os/memory/pool_fixture.h"

#include "os/debug_log.h"
#include "os/host_services.h"
#include "os/memory/level.h"
#include "os/memory/pool_scan.h"
#include "os/memory/setup.h"
#include "os/memory/walk.h"

namespace yrn::test {

void build_pool(uint32_t megabytes) {
  set_memory_size_megabytes(megabytes);
  ASSERT_EQ(VOS_MemConfig(), 0U);
  ASSERT_EQ(MEM_MemoryInit(), 0U);
  ASSERT_EQ(VOS_BlkMemInit(), 0U);
}

std::vector<uint8_t*> take_until_refused(size_t size) {
  std::vector<uint8_t*> blocks;
  while (uint8_t* block = take(size)) blocks.push_back(block);
  return blocks;
}

void free_all(std::vector<uint8_t*>& blocks) {
  for (uint8_t* block : blocks) ASSERT_EQ(VOS_Free_X(block), kMemOk);
  blocks.clear();
}

__attribute__((no_sanitize("address"))) void scribble(void* start, size_t length, uint8_t byte) {
  for (size_t i = 0; i < length; ++i) static_cast<volatile uint8_t*>(start)[i] = byte;
}

std::string console_of(const std::function<void()>& action) {
  ::testing::internal::CaptureStdout();
  action();
  return ::testing::internal::GetCapturedStdout();
}

std::string debug_log_of(const std::function<void()>& action) {
  static std::string log;
  debug_log_sink().set([](std::string_view text) { log += text; });
  action();
  debug_log_sink().set(nullptr);
  return std::exchange(log, {});
}

void expect_sound_pool() {
  const PoolLock lock;
  pool_scan->ram = {.on = true, .slices = true};
  pool_scan->ram.classes.fill(true);
  pool_scan->sram = pool_scan->ram;
  pool_scan->raw = true;
  EXPECT_EQ(VOS_MemCheckOnSwitch(), 0U);

  uint32_t bytes = 0;
  for (const BlkMemCtrl* control : {&pool->ram, &pool->sram}) {
    uint32_t pages = 0;
    for_each_group(*control, [&](const PageGroupHead& group) {
      pages += group.size();
      bytes += kGroupHeadSize + group.pg_ulUsedNum * group.slot_size();
    });
    EXPECT_EQ(pages, control->mc_ulPageUsed);
  }
  uint32_t raw_area = 0;
  for_each_raw_slice([&](const RawSliceHead& slice) {
    raw_area += slice.size();
    if (slice.rs_usRefCount != 0) bytes += slice.size();
  });
  EXPECT_EQ(raw_area, pool->ram.mc_ulRawUsed);
  EXPECT_EQ(VOS_MemAvailable(), VOS_MemTotalSize() - bytes);
}

void expect_empty_pool() {
  expect_sound_pool();
  EXPECT_EQ(pool_blocks_in_use(), 0U);
  EXPECT_EQ(pool->ram.mc_ulRawUsed, 0U);
  EXPECT_EQ(pool->raw.free_list, nullptr);
  for_each_group(pool->ram, [](const PageGroupHead& group) { EXPECT_EQ(group.pg_ulUsedNum, 0U); });
}

}  // namespace yrn::test
