// Byte order of the message records, the interface dump and the console print.

#include "net/iface/utilities.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "net/iface/console_hooks.h"
#include "net/iface/information.h"
#include "net/iface/lists.h"
#include "os/global_section.h"
#include "os/host_services.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr uint32_t kInfoInterfaceShown = 0x501003;
constexpr size_t kPrintBuffer = 512;
constexpr uint32_t kConsoleLine = 0;
constexpr size_t kRecordHInG = 68;

struct RecordLayout {
  std::vector<size_t> halves;  // offsets of 16-bit fields
  std::vector<size_t> words;   // offsets of 32-bit fields
  size_t size;
};

const RecordLayout& layout_of(IfMsgRecord kind) {
  static const std::array<RecordLayout, 8> layouts{{
      {{0, 2, 4, 6, 8, 10}, {12, 28, 32, 36, 40}, 44},
      {{50, 52, 54, 56, 58, 60, 62}, {64, 68}, kIfRecordBSize},
      {{}, {96, 100}, 104},
      {{}, {48, 52, 56}, 60},
      {{0}, {}, 2},
      {{}, {0, 4, 12}, 16},
      {{8, 10, 12, 14, 16}, {0, 4}, kRecordHInG + kIfRecordHSize},
      {{0, 2, 4}, {8, 12, 16}, kIfRecordHSize},
  }};
  return layouts[static_cast<size_t>(kind)];
}

void swap_fields(IfMsgRecord kind, std::span<uint8_t> record) {
  const RecordLayout& layout = layout_of(kind);
  if (record.size() < layout.size) return;
  for (const size_t at : layout.halves) std::swap(record[at], record[at + 1]);
  for (const size_t at : layout.words) std::reverse(record.begin() + at, record.begin() + at + 4);
  if (kind == IfMsgRecord::kG) swap_fields(IfMsgRecord::kH, record.subspan(kRecordHInG));
}

size_t swap_array(std::span<uint8_t> records, size_t count) {
  count = std::min(count, records.size() / kIfRecordBSize);
  for (size_t i = 0; i < count; ++i) {
    swap_fields(IfMsgRecord::kB, records.subspan(i * kIfRecordBSize, kIfRecordBSize));
  }
  return count;
}

void show(const IFNET_S& ifnet) {
  IF_IcLog(kInfoInterfaceShown, {ifnet.if_szIfName.data()}, ifnet.if_ulIfIndex, 0,
           IfInfoForm::kStringAndNumber);
}

}  // namespace

size_t if_record_size(IfMsgRecord kind) { return layout_of(kind).size; }

void IF_HtonRecord(IfMsgRecord kind, std::span<uint8_t> record) { swap_fields(kind, record); }
void IF_NtohRecord(IfMsgRecord kind, std::span<uint8_t> record) { swap_fields(kind, record); }
size_t IF_HtonRecBArray(std::span<uint8_t> records, size_t count) {
  return swap_array(records, count);
}
size_t IF_NtohRecBArray(std::span<uint8_t> records, size_t count) {
  return swap_array(records, count);
}

uint32_t IF_DumpIfs() {
  const GlobalSection section;
  for (const IFNET_S* main = IF_GetIfListHead(); main != nullptr; main = main->if_pstNext) {
    show(*main);
    for (const IFNET_S* c = main->if_pstFirstChan; c != nullptr; c = c->if_pstNextChan) show(*c);
    for (const IFNET_S* s = main->if_pstFirstSubIf; s != nullptr; s = s->if_pstNext) show(*s);
  }
  return 0;
}

uint32_t IF_Printf(const char* format, ...) {
  if (!VOS_Assert_X(format != nullptr)) return 1;
  std::array<char, kPrintBuffer> text{};
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text.data(), text.size(), format, arguments);
  va_end(arguments);
  if (length < 0) return 1;
  const size_t used = std::min(static_cast<size_t>(length), text.size() - 1);
  return if_console_hooks.out_string(kConsoleLine, std::string_view(text.data(), used));
}

uint32_t IF_PositionOfName(const IFNAME_S* name) {
  if (name == nullptr) return 0;
  const uint32_t levels = IF_GetSlotLevelCount(name);
  if (levels == 0) return VOS_GetSelfSlot();
  if (levels == 1) return name->aulComponent[1];
  return name->aulComponent[1] + (name->aulComponent[3] << 16);
}

uint32_t IF_IsHotPlugging() { return 0; }

}  // namespace yrn
