/*
 * Builds a line from a template and the parameters of an item. IC_FormatInfoDesc copies plain
 * characters and passes each placeholder to expand_placeholder, which has IC_ParamToText compare
 * the type and render the value. A parameter is passed over only once it has been rendered, so
 * after a mismatch the next placeholder is tried against the same one.
 */
#include "log/info_text.h"

#include "base/format.h"
#include "base/numbers.h"
#include "base/strings.h"

namespace yrn {
namespace {

// From here on the template is not read further, so a literal placeholder always fits.
constexpr size_t kTemplateCutOff = 1550;
// A placeholder starts with at most 1549 characters in the line and adds at most 51 when left as
// it is, a bracket and 50 more, which makes exactly kMaxInfoLine.
constexpr size_t kMaxPlaceholder = 50;

bool is_type_name(std::string_view name) {
  for (uint32_t type = 0; type <= static_cast<uint32_t>(InfoType::kCounter64); ++type) {
    if (info_type_name(static_cast<InfoType>(type)) == name) return true;
  }
  return false;
}

std::string join_words(ByteView value, char separator) {
  std::string text;
  // Takes whole words of 4 bytes and ignores a shorter rest. The bytes 0 0 0 1 0 0 0 6 give "1.6"
  // with a dot. The size test bounds the work on long values.
  for (ByteReader words(value); words.remaining() >= 4 && text.size() < kMaxInfoLine;) {
    if (!text.empty()) text += separator;
    text += std::to_string(words.be32());
  }
  return text;
}

std::string render(InfoType type, ByteView value) {
  switch (type) {
    case InfoType::kLong:
      return std::to_string(static_cast<int32_t>(load_be32(value.data())));
    case InfoType::kShort:
      return std::to_string(static_cast<int16_t>(load_be16(value.data())));
    case InfoType::kUshort:
      return std::to_string(load_be16(value.data()));
    case InfoType::kIpAddr:
      return VOS_IpAddrToStr(load_be32(value.data()));
    case InfoType::kDate:
      // Month and day come first, then the year in two bytes: 07 0F 07 E8 gives "Year=2024,Month=
      // 7,Day=15".
      return format_text("Year=%4d,Month=%2d,Day=%2d", load_be16(&value[2]), value[0], value[1]);
    case InfoType::kTime:
      return format_text("%2d:%2d:%2d", load_be16(&value[2]), value[0], value[1]);
    case InfoType::kUchar:
    case InfoType::kString:
    case InfoType::kOctet:
    case InfoType::kOpaque:
      return std::string(text_of(value).substr(0, text_of(value).find('\0')));
    case InfoType::kCounter64:
      return join_words(value, ' ');
    default:  // an OID, or a single unsigned word
      return join_words(value, '.');
  }
}

// Takes a placeholder off `rest`, which starts behind its '[', and appends what it stands for.
// False when that is the placeholder itself.
bool expand_placeholder(std::string& out, std::string_view& rest, ParamCursor& cursor) {
  const size_t length = std::min({rest.find(']'), rest.size(), kMaxPlaceholder});
  std::string name(rest.substr(0, length));
  VOS_StrToUpper(name.data());
  // True when a ']' lies within the first 50 characters. For "abc] x" the length is 3, and 4
  // characters are taken off; without a ']' the text up to the limit is taken off.
  const bool closed = length < std::min(rest.size(), kMaxPlaceholder);
  rest.remove_prefix(closed ? length + 1 : length);

  if (closed && cursor.left > 0) {
    // Used up by every closed placeholder, even when the types then differ.
    --cursor.left;
    std::string text;
    if (IC_ParamToText(cursor, name, text) == ParamResult::kDone) {
      // Only the value is cut to fit. The subtraction cannot wrap, as the caller stops at
      // kTemplateCutOff.
      out.append(text, 0, kMaxInfoLine - out.size());
      return true;
    }
  }
  out += '[' + name + (closed ? "]" : "");
  return false;
}

}  // namespace

ParamResult IC_ParamToText(ParamCursor& cursor, std::string_view type_name, std::string& text) {
  if (!is_type_name(type_name)) return ParamResult::kUnknownName;
  // Works on a copy, so a failure leaves the caller's cursor on the same parameter.
  ParamCursor moved = cursor;
  const std::optional<ParamCursor::Record> record = moved.take();
  if (!record || info_type_name(record->type).empty()) return ParamResult::kUnknownType;
  if (info_type_name(record->type) != type_name) return ParamResult::kOtherType;
  text = render(record->type, record->value);
  cursor = moved;
  return ParamResult::kDone;
}

int32_t IC_FormatInfoDesc(std::string& out, std::string_view description, ParamCursor cursor) {
  out.clear();
  bool complete = true;
  while (!description.empty() && out.size() < kTemplateCutOff) {
    const char c = description.front();
    description.remove_prefix(1);
    if (c == '[') {
      // The &= does not short-circuit, so later placeholders are still expanded after one has
      // failed.
      complete &= expand_placeholder(out, description, cursor);
    } else if (c != '\\') {
      out += c;
    } else if (!description.empty()) {
      // "\[" gives a plain '['; a backslash at the very end is dropped.
      out += description.front();
      description.remove_prefix(1);
    }
  }
  return complete ? static_cast<int32_t>(out.size()) : -1;
}

}  // namespace yrn
