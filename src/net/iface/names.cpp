/*
 * Turns interface names into comparable and searchable parts, and back into one canonical
 * spelling. IF_GetIfTypeWord makes the first cut for the parser, the type lookup and the
 * comparison; take_number then eats the number part from the front of the same view.
 * IF_ParseIfName adds the type row and the separator positions, and has build_canonical write the
 * name afresh from these components, so differently typed spellings of one interface end up equal.
 * The state read here besides the arguments is the type table and the message texts, and none of
 * it is changed.
 */
#include "net/iface/names.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "base/strings.h"
#include "net/iface/messages.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

// Wider than the 31 characters that parsing accepts, so that ordering can still tell apart type
// words that no table row could match.
constexpr uint32_t kCompareTypeWordMax = 47;

// A decimal number at the front of the text. It stops before a digit that would take it past
// 32 bits, so the text left then starts with a digit.
uint32_t take_number(std::string_view& text) {
  uint32_t value = 0;
  size_t used = 0;
  for (; used < text.size() && text[used] >= '0' && text[used] <= '9'; ++used) {
    const uint32_t digit = static_cast<uint32_t>(text[used] - '0');
    // Tests before multiplying, so the value cannot wrap. At 429496729 a following 5 passes and
    // gives 4294967295, while a following 6 stops the loop and stays in the text.
    if (value > (UINT32_MAX - digit) / 10) break;
    value = value * 10 + digit;
  }
  text.remove_prefix(used);
  return value;
}

// End of text first, then '.', ':', '/'. Anything else (only the digit after an overlong number
// can come here) ranks last, so that the walk still moves on.
uint32_t separator_rank(std::string_view text) {
  if (text.empty()) return 0;
  switch (text.front()) {
    case '.':
      return 1;
    case ':':
      return 2;
    case '/':
      return 3;
    default:
      return 4;
  }
}

// The view points into `word`, so the buffer must outlive it. A type word that cannot be split off
// gives an empty view and leaves `name` whole.
std::string_view type_word_of(std::string_view& name, std::span<char> word) {
  uint32_t length = 0;
  IF_GetIfTypeWord(name, word, kCompareTypeWordMax, length);
  return {word.data(), length};
}

// Equals the size of aulComponent: the type row, four numbers at the odd positions and three
// separators between them.
constexpr uint32_t kMaxComponents = 8;

// The views of the rows; null for a type that has none.
constexpr std::array<const char*, kIfTypeRows> kViewNames{
    "async",
    "atm",
    "bri",
    nullptr,
    "e1 ",
    "ethernet",
    nullptr,
    nullptr,
    "serial",
    "pos",
    "virtual-template",
    "virtual-ethernet",
    "gigabitethernet",
    "aux",
    "null",
    "loopback",
};

uint32_t separator_code(char c) {
  switch (c) {
    case '/':
      return kIfSepSlot;
    case ':':
      return kIfSepChannel;
    case '.':
      return kIfSepSubIf;
    default:
      return 0;
  }
}

// Appends to a NUL-terminated buffer; false when the text does not fit.
bool append(std::array<char, 48>& out, size_t& used, std::string_view text) {
  // Equality is refused too, because the terminating NUL needs the last byte.
  if (used + text.size() >= out.size()) return false;
  text.copy(out.data() + used, text.size());
  used += text.size();
  out[used] = '\0';
  return true;
}

// Relies on the alternation that the parser keeps: odd positions hold numbers, even ones separator
// codes. A separator code doubles as the number of the message whose text is written for it.
bool build_canonical(IFNAME_S& parsed) {
  size_t used = 0;
  if (!append(parsed.szIfName, used, parsed.pstTypeInfo->szFullName.data())) return false;
  for (uint32_t i = 1; i < parsed.ulComponentNum; ++i) {
    const uint32_t value = parsed.aulComponent[i];
    if (i % 2 == 1) {
      std::array<char, 12> digits{};
      const int length = std::snprintf(digits.data(), digits.size(), "%u", value);
      if (!append(parsed.szIfName, used, {digits.data(), static_cast<size_t>(length)}))
        return false;
      continue;
    }
    // Copied before the separator is appended, and again at a later ':' or '.', so the last one
    // decides: 'Serial0/0:1.2' leaves 'Serial0/0:1'. A name with neither keeps an empty main name.
    if (value != kIfSepSlot) parsed.szMainName = parsed.szIfName;
    if (!append(parsed.szIfName, used, IF_Message(value).english)) return false;
  }
  return true;
}

}  // namespace

// 'Serial0/0:1' becomes the row, 0, '/', 0, ':', 1, with six components and ulChannelPos 4. On
// failure ulComponentNum is still 0, though the type fields may already be filled, so the result
// must be tested before `parsed` is used.
uint32_t IF_ParseIfName(IFNAME_S& parsed, std::string_view name) {
  parsed = IFNAME_S{};
  std::array<char, kIfTypeWordMax + 1> word{};
  uint32_t length = 0;
  if (IF_GetIfTypeWord(name, word, kIfTypeWordMax, length) != 0) return kIfNameBadType;
  uint32_t row = 0;
  if (IF_FindIfTypeIndex({word.data(), length}, row) != 0) return kIfNameBadType;
  parsed.aulComponent[0] = row;
  parsed.pstTypeInfo = &if_type_table().pstTypeInfo[row];

  uint32_t count = 1;
  while (!name.empty()) {
    if (count >= kMaxComponents) return kIfNameBadNumbers;
    if (name.front() < '0' || name.front() > '9') return kIfNameBadNumbers;
    const uint32_t value = take_number(name);
    // A digit can only be left here when take_number stopped short of an overflow, so the number
    // is too large.
    if (!name.empty() && name.front() >= '0' && name.front() <= '9') return kIfNameBadNumbers;
    parsed.aulComponent[count++] = value;
    if (name.empty()) break;
    const uint32_t code = separator_code(name.front());
    // With eight components stored there is no room for a separator. One that fits may be the last
    // character: the loop then ends normally, and 'Ethernet0/' has three components.
    if (code == 0 || count >= kMaxComponents) return kIfNameBadNumbers;
    if (code == kIfSepChannel) parsed.ulChannelPos = count;
    if (code == kIfSepSubIf) parsed.ulSubPos = count;
    parsed.aulComponent[count++] = code;
    name.remove_prefix(1);
  }
  parsed.ulComponentNum = count;
  if (!build_canonical(parsed)) return kIfNameBadNumbers;
  return 0;
}

uint32_t IF_FindIfTypeIndex(std::string_view word, uint32_t& row) {
  const auto rows = if_type_table().pstTypeInfo;
  for (uint32_t i = 0; i < rows.size(); ++i) {
    if (compare_case_blind(word, rows[i].szFullName.data()) == 0) {
      row = i;
      return 0;
    }
  }
  return 1;
}

uint32_t IF_GetIfTypeAttr(const char* name) {
  if (name == nullptr) return 0;
  IFNAME_S parsed;
  if (IF_ParseIfName(parsed, name) != 0) return 0;
  return parsed.pstTypeInfo->ulAttribute;
}

uint32_t IF_GetTypeWordAttr(const char* name) {
  if (name == nullptr) return 0;
  std::string_view text = name;
  std::array<char, kIfTypeWordMax + 1> word{};
  uint32_t length = 0;
  uint32_t row = 0;
  if (IF_GetIfTypeWord(text, word, kIfTypeWordMax, length) != 0) return 0;
  if (IF_FindIfTypeIndex({word.data(), length}, row) != 0) return 0;
  return if_type_table().pstTypeInfo[row].ulAttribute;
}

uint32_t IF_GetSlotLevelCount(const IFNAME_S* parsed) {
  if (parsed == nullptr) return UINT32_MAX;
  uint32_t count = 0;
  // Separators stand at the even positions from 2 on; 6 is the last that eight components can
  // hold.
  for (uint32_t position = 2; position <= 6; position += 2) {
    if (position < parsed->ulComponentNum && parsed->aulComponent[position] == kIfSepSlot) ++count;
  }
  return count;
}

uint32_t IF_GetIfViewName(const char* name, const char*& view) {
  view = nullptr;
  if (name == nullptr) return 0;
  IFNAME_S parsed;
  if (IF_ParseIfName(parsed, name) != 0) return 0;
  // A type without a view still gives 1 with a null `view`, so callers have to test both.
  view = kViewNames[parsed.aulComponent[0]];
  return 1;
}

uint32_t IF_CommonPrefixLen(std::string_view a, std::string_view b) {
  uint32_t length = 0;
  while (length < a.size() && length < b.size() &&
         VOS_CharToUpper(a[length]) == VOS_CharToUpper(b[length])) {
    ++length;
  }
  return length;
}

uint32_t IF_GetIfTypeWord(std::string_view& name, std::span<char> word, uint32_t maximum,
                          uint32_t& length) {
  length = 0;
  if (!VOS_Assert_X(!word.empty() && maximum < word.size())) return 1;
  word[0] = '\0';
  // Scans from the end, so digits inside the type word survive: 'E1 0/0' splits at the blank into
  // 'E1 ' and '0/0'.
  size_t end = name.size();
  while (end > 0 && is_if_number_char(name[end - 1])) --end;
  if (end == 0 || end > maximum) return 1;
  std::memcpy(word.data(), name.data(), end);
  word[end] = '\0';
  length = static_cast<uint32_t>(end);
  name.remove_prefix(end);
  return 0;
}

// Numbers compare by value, not by character, so 'Ethernet0/2' comes before 'Ethernet0/10'. Equal
// names give 0 both ways round, as a strict ordering must.
uint32_t IF_CompareIfName(std::string_view a, std::string_view b) {
  std::array<char, kCompareTypeWordMax + 1> word_a{};
  std::array<char, kCompareTypeWordMax + 1> word_b{};
  const std::string_view type_a = type_word_of(a, word_a);
  const std::string_view type_b = type_word_of(b, word_b);
  // Byte value, as unsigned characters compare.
  if (const int order = type_a.compare(type_b); order != 0) return order < 0 ? 1 : 0;

  while (!a.empty()) {
    if (b.empty()) return 0;
    const uint32_t number_a = take_number(a);
    const uint32_t number_b = take_number(b);
    if (number_a != number_b) return number_a < number_b ? 1 : 0;
    // Here 'Ethernet0/1' meets 'Ethernet0/1.2': after the equal 1, end of text ranks 0 against 1
    // for '.', so the main interface sorts before its sub-interface.
    const uint32_t rank_a = separator_rank(a);
    const uint32_t rank_b = separator_rank(b);
    if (rank_a != rank_b) return rank_a < rank_b ? 1 : 0;
    // Equal ranks mean that `b` has ended as well, so the names are equal.
    if (a.empty()) return 0;
    a.remove_prefix(1);
    b.remove_prefix(1);
  }
  return b.empty() ? 0 : 1;
}

}  // namespace yrn
