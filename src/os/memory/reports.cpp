/*
 * Turns the pool's counters, walks over its slices and trial allocations into texts and a few
 * plain figures. VOS_ShowMemUsage() adds raw slice totals to the slice reports and may call
 * VOS_SliceUsageReport() while it holds the pool lock, so the lock must let the same thread in
 * twice. The trial allocations change state in the pool, so a value that they would disturb is
 * read before them. The module lists are cut to a buffer size by BoundedText.
 */
#include "os/memory/reports.h"

#include "base/format.h"
#include "os/clock.h"
#include "os/memory/gates.h"
#include "os/memory/level.h"
#include "os/memory/statistics.h"
#include "os/memory/walk.h"

namespace yrn {
namespace {

constexpr uint32_t kMemAgent = 0xDD030000;
constexpr char kSliceTitle[] = "\r\nSlice Memory Usage:\r\n";

// Takes pieces only while more than `margin` characters of a buffer would remain.
class BoundedText {
 public:
  // A size that does not exceed the margin gives a limit of 0 and so an empty text, where the bare
  // difference would wrap.
  BoundedText(size_t size, size_t margin) : limit_(size > margin ? size - margin : 0) {}

  void add(const std::string& piece) {
    // The length is tested before the piece is added, so the last piece may pass the limit and
    // must be shorter than the margin. With size 1000 and margin 100, a text of 899 still takes 60
    // more; at 959 the next piece is dropped.
    if (text_.size() < limit_) text_ += piece;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  size_t limit_;
};

// Both are 0 for a whole too small to have per cents.
struct Share {
  // Dividing the whole first avoids part * 100, which could overflow 32 bits: 3,000,000 of
  // 12,000,000 is 3,000,000 / 120,000 = 25. `percent` reads `whole`, so `whole` has to be declared
  // first.
  Share(uint32_t part, uint32_t of)
      : whole(of > 100 ? of : 0), percent(whole ? part / (of / 100) : 0) {}

  uint32_t whole;
  uint32_t percent;
};

std::string slice_summary() {
  std::string text = kSliceTitle;
  const PerClass<SliceCounts> table = count_slices();
  SliceCounts all;
  uint32_t used_bytes = 0;
  for (uint8_t slice_class = kFirstClass; slice_class <= kLastClass; ++slice_class) {
    const auto [used, free] = table[slice_class];
    text += format_text("\r\nBlock Size%6u\tFree%8u\tUsed%8u\tTotal%8u", class_size(slice_class),
                        free, used, free + used);
    all = {all.used + used, all.free + free};
    // A used slice counts with the full size of its class, not with what its owner asked for.
    used_bytes += used * class_size(slice_class);
  }
  const Share share(used_bytes, pool->ram.mc_ulPageUsed);
  return text + format_text(
                    "\r\n-----------------------------Summary--------------------------------"
                    "\r\nUsed(Byte) %-8u\tFree%8u\tUsed%8u\tTotal%8u\r\n"
                    "Total Slice Allocated Size: %u bytes \tUsed Ratio: %u\r\n",
                    used_bytes, all.free, all.used, all.free + all.used, share.whole,
                    share.percent);
}

std::string slices_of_owner(uint32_t filter) {
  constexpr uint32_t kPerLine = 5;
  std::string text = kSliceTitle;
  const PerClass<uint32_t> counts = count_matching_slices(filter);
  uint32_t shown = 0;
  for (uint8_t slice_class = kFirstClass; slice_class <= kLastClass; ++slice_class) {
    if (counts[slice_class] == 0) continue;
    if (shown++ == kPerLine) text += "\r\n";
    text += format_text(" %6u*%-6u\t", class_size(slice_class), counts[slice_class]);
  }
  return text;
}

std::string slices_of_size(uint32_t size, uint32_t start_index) {
  constexpr uint32_t kListed = 11;
  constexpr uint32_t kPerLine = 3;
  SliceCounts counts;
  std::string list;
  const auto note = [&](SliceHead& slice) {
    // counts.used is the number of used slices seen so far. The difference wraps while that is
    // below start_index, which the test for >= catches. From start 11, the used slices 11 to 21
    // are listed, as places 0 to 10.
    const uint32_t place = counts.used - start_index;
    if (slice.sh_usRefCount != 0 && counts.used >= start_index && place < kListed) {
      if (place > 0 && place % kPerLine == 0) list += "\r\n";
      list += format_text("(%016lx, %08x)  ", address_of(slice.data()), slice.sh_ulInfo);
    }
    ++(slice.sh_usRefCount != 0 ? counts.used : counts.free);
  };
  for_each_group(pool->ram, [&](PageGroupHead& group) {
    if (class_size(group.pg_ucSliceType) != size) return;
    // Without a used slice there is nothing to list, so the walk is spared and all slots count as
    // free.
    if (group.pg_ulUsedNum == 0) {
      counts.free += group.pg_ulSliceNum;
    } else {
      for_each_slice(group, note);
    }
  });
  return format_text(
      "\r\nBlock Size%6u \tFree%6u \tUsed%6u \tTotal%6u"
      "\r\n--------------------------Block From%6u--------------------------\r\n%s",
      size, counts.free, counts.used, counts.free + counts.used, start_index, list.c_str());
}

BlockTotals raw_slices_of_owner(uint32_t filter) {
  return total_used_raw_slices(
      [filter](const RawSliceHead& slice) { return info_matches(filter, slice.rs_ulInfo); });
}

std::string usage_summary() {
  const BlockTotals raw = raw_slices_of_owner(0);
  const Share share(raw.size, pool->ram.mc_ulRawUsed);
  // The probes below would change this.
  const bool slices_come_from_raw = pool->raw_fallback;
  std::string text = slice_summary();
  text += format_text(
      "\r\nTotal Slice Memory(Include Control Data and Free Slice): %u bytes"
      "\r\nRaw Slice Memory Usage:\r\n  Total Used Size: %u bytes  Num: %u "
      "\r\n %sTotal Raw Slice Size (Include Control Data and Free Slice): %u bytes"
      "  Used Ratio: %u\r\n"
      "\r\n\r\nSystem Total Memory(bytes): %u \r\n",
      pool->ram.mc_ulPageUsed, raw.size, raw.count, share.whole == 0 ? "\t" : " ", share.whole,
      share.percent, pool->ram.mc_ulTotal);
  VOS_LargestAvailReport(text);
  if (slices_come_from_raw) {
    text += "\r\n\r\nMemory slice not available, new slice is allocated from RAW free slices.\r\n";
  }
  return text;
}

uint32_t probe_largest_block(uint32_t info, std::string_view owner) {
  const Probe probe;
  uint32_t largest = 0;
  uint32_t low = 1025;
  uint32_t high = pool->ram.mc_ulTotal;
  // Halves the range between sizes known to work and sizes known to fail, after a first try at
  // 1025. With 4096 in total, a success at 1025 leads to 2561; if that fails, `high` is 2560 and
  // 1793 comes next. A failure at 1025 sets `high` to 1024 and ends the loop with 0.
  for (uint32_t size = low; low <= high; size = low + (high - low) / 2) {
    // refuse_exhausted() stays silent about a failed try as long as pool->probing is set.
    if (void* block = VOS_RawMalloc_X(info, owner, size)) {
      // Freed at once, so that the next try does not find this memory taken.
      VOS_Free_X(block);
      largest = size;
      low = size + 1;
    } else {
      high = size - 1;
    }
  }
  return largest;
}

}  // namespace

std::string VOS_SliceUsageReport(UsageMode mode, uint32_t subject, uint32_t start_index) {
  const PoolLock lock;
  switch (mode) {
    case UsageMode::kSummary:
      return slice_summary();
    case UsageMode::kOneSize:
      return slices_of_size(subject, start_index);
    case UsageMode::kOneOwner:
      return slices_of_owner(subject);
  }
  return {};
}

std::string VOS_ShowMemUsage(UsageMode mode, uint32_t first, uint32_t second) {
  const PoolLock lock;
  if (mode == UsageMode::kSummary) return usage_summary();
  if (mode != UsageMode::kOneOwner) return VOS_SliceUsageReport(mode, first, second);
  // The module id fills the upper half: 0x12 becomes 0x00120000 before the sub id is joined in.
  const uint32_t filter = first << 16 | sub_id(second);
  const BlockTotals raw = raw_slices_of_owner(filter);
  return slices_of_owner(filter) +
         format_text("\r\nRaw Slice Memory Usage:\r\n \tTotal Size: %u bytes\tNum: %u ", raw.size,
                     raw.count);
}

void VOS_LargestAvailReport(std::string& text) {
  constexpr size_t kBufferSize = 1100;
  const uint32_t slice = VOS_MemLargestSlice();
  const uint32_t raw = probe_largest_block(kMemProbe, "mon");
  const std::string report = format_text(
      "Largest available(bytes):\r\n  slice: %u\r\n  raw Block: %u\r\n"
      "System Total Free Memory(bytes): %u\r\n",
      slice, raw, VOS_MemAvailable());
  // The report is added whole or not at all; the tries have been made in either case.
  if (text.size() + report.size() < kBufferSize) text += report;
}

std::string VOS_MemUtilizationReport() {
  VOS_DATE_S date{};
  VOS_TIME_S time{};
  uint32_t milliseconds = 0;
  OSAL_GetLocalTime(date, time, milliseconds);
  const uint32_t total = VOS_MemTotalSize();
  const uint32_t used = total - VOS_MemAvailable();
  return format_text(
      "\r\n Memory utilization statistics at %04d-%02d-%02d %02d:%02d:%02d %u ms"
      "\r\n System Total Memory Is: %u bytes\r\n Total Memory Used Is: %u bytes"
      "\r\n Memory Using Percentage Is: %u%%",
      date.year, date.month, date.day, time.hour, time.minute, time.second, milliseconds, total,
      used, Share(used, total).percent);
}

std::string VOS_ShowRawMemByModule(size_t size) {
  constexpr size_t kPerLine = 3;
  const std::vector<RawModuleUsage> rows = VOS_GetRawMemByModule();
  if (rows.empty()) return {};
  BoundedText report(size, 100);
  RawModuleUsage all;
  report.add("\r\n[userinfo,totalnum,totallen]");
  for (size_t i = 0; i < rows.size(); ++i) {
    report.add(format_text("%s[%4x,%4x,%8x]   ", i % kPerLine == 0 ? "\r\n" : "", rows[i].module_id,
                           rows[i].count, rows[i].length));
    // Rows that no longer fit still count in the totals; the closing line itself is dropped once
    // the limit is reached.
    all.count += rows[i].count;
    all.length += rows[i].length;
  }
  report.add(format_text("\r\nTotal 0x%x bytes  %u  blocks. \r\n", all.length, all.count));
  return report.text();
}

std::string VOS_ShowRawMemOfModule(uint32_t module, size_t size) {
  BoundedText report(size, 200);
  uint32_t count = 0;
  uint32_t length = 0;
  uint32_t used_length = 0;
  for_each_raw_slice([&](RawSliceHead& slice) {
    if (module_id(slice.rs_ulInfo) != module) return;
    // The heading waits for the first match, so a module without slices gives an empty text.
    if (count++ == 0) report.add("\r\n[userinfo,     len, usedlen,refcount, pointer]");
    report.add(format_text("\r\n[%8x,%8x,%8x,%8x,%8lx]   ", slice.rs_ulInfo, slice.rs_ulLen,
                           slice.rs_ulUsedLen, slice.rs_usRefCount, address_of(slice.data())));
    // rs_ulLen is the room in the slice, rs_ulUsedLen the size that was asked for.
    length += slice.rs_ulLen;
    used_length += slice.rs_ulUsedLen;
  });
  if (count > 0) {
    report.add(format_text("\r\nTotal used raw memory 0x%x bytes (0x%x real)  %u  blocks. \r\n",
                           length, used_length, count));
  }
  return report.text();
}

uint32_t VOS_MemUsedRatio() {
  const PoolLock lock;
  const BlkMemCtrl& ram = pool->ram;
  const uint64_t taken = ram.mc_ulPageUsed + ram.mc_ulRawUsed;
  // The product needs 64 bits, as 50,000,000 * 100 no longer fits 32. A total of 0 gives 0 instead
  // of a division by zero.
  return ram.mc_ulTotal == 0 ? 0 : static_cast<uint32_t>(taken * 100 / ram.mc_ulTotal);
}

uint32_t VOS_GetLargestRawBlock() { return probe_largest_block(kMemAgent, "agnt"); }

}  // namespace yrn
