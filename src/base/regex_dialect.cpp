#include "base/regex_dialect.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace yrn {
namespace {

constexpr std::string_view kUnderscoreExpansion = "(^|$|[,(){} ])";
constexpr std::string_view kTooManyUnderscores = "_____";
constexpr size_t kMaxExpandedLength = 255;
constexpr uint32_t kMaxRepetitions = 32767;

std::optional<uint32_t> repetitions(std::string_view digits) {
  uint32_t count = 0;
  const char* end = digits.data() + digits.size();
  const auto parsed = std::from_chars(digits.data(), end, count);
  if (parsed.ec != std::errc() || parsed.ptr != end || count > kMaxRepetitions) return std::nullopt;
  return count;
}

// Whether the text after a '{' goes on as "m}", "m,}" or "m,n}".
bool completes_interval(std::string_view text) {
  const size_t close = text.find('}');
  if (close == std::string_view::npos) return false;
  const std::string_view bounds = text.substr(0, close);
  const size_t comma = bounds.find(',');
  const auto least = repetitions(bounds.substr(0, comma));
  if (!least || comma == std::string_view::npos || comma + 1 == close) return least.has_value();
  const auto most = repetitions(bounds.substr(comma + 1));
  return most && *least <= *most;
}

class Quoter {
 public:
  explicit Quoter(std::string_view pattern) : rest_(pattern) {}

  std::string run() && {
    while (!rest_.empty()) copy_item();
    return std::move(quoted_);
  }

 private:
  char take() {
    const char character = rest_.front();
    rest_.remove_prefix(1);
    return character;
  }

  void copy_if_next(char wanted) {
    if (rest_.starts_with(wanted)) quoted_ += take();
  }

  void copy_item() {
    const char character = take();
    if (character == '\\' && !rest_.empty()) return copy_escape(take());
    if (character == '{' && !completes_interval(rest_)) quoted_ += '\\';
    quoted_ += character;
    if (character == '[') copy_list();
    if (character == '(') open_groups_.push_back(++groups_);
    if (character == ')' && !open_groups_.empty()) open_groups_.pop_back();
  }

  // The engine has the classes \s and \S, and refuses a reference to a group from within it.
  void copy_escape(char character) {
    const bool inside_own_group = character >= '1' && character <= '9' &&
                                  std::ranges::count(open_groups_, character - '0') != 0;
    if (!inside_own_group && character != 's' && character != 'S') quoted_ += '\\';
    quoted_ += character;
  }

  // To the engine, "[." and "[=" inside a list begin a collating element.
  void copy_list() {
    copy_if_next('^');
    copy_if_next(']');
    while (!rest_.empty()) {
      const char character = take();
      if (character == '[') quoted_ += '\\';
      quoted_ += character;
      if (character == ']') return;
      if (character == '\\' && !rest_.empty()) quoted_ += take();
    }
  }

  std::string_view rest_;
  std::string quoted_;
  int groups_ = 0;
  std::vector<int> open_groups_;
};

}  // namespace

std::optional<std::string> expand_underscores(std::string_view pattern) {
  if (pattern.starts_with(kTooManyUnderscores)) return std::nullopt;
  const size_t first = pattern.find('_');
  if (first == std::string_view::npos || pattern.substr(0, first).ends_with('\\')) {
    return std::string(pattern);
  }
  std::string expanded;
  for (const char& character : pattern) {
    expanded += character == '_' ? kUnderscoreExpansion : std::string_view(&character, 1);
    if (expanded.size() > kMaxExpandedLength) return std::nullopt;
  }
  return expanded;
}

std::string quote_for_engine(std::string_view pattern) { return Quoter(pattern).run(); }

}  // namespace yrn
