#include "base/regex.h"

#include <clocale>
#include <mutex>

#include "base/regex_dialect.h"

namespace yrn {
namespace {

constexpr reg_syntax_t kSyntax = RE_BACKSLASH_ESCAPE_IN_LISTS | RE_DOT_NEWLINE | RE_DOT_NOT_NULL |
                                 RE_INTERVALS | RE_NO_BK_BRACES | RE_NO_BK_PARENS | RE_NO_BK_VBAR |
                                 RE_NO_EMPTY_RANGES | RE_UNMATCHED_RIGHT_PAREN_ORD;

// Puts the calling thread into the "C" locale for a scope: texts are GBK, not the host's encoding.
class ByteLocale {
 public:
  ByteLocale() = default;
  ByteLocale(const ByteLocale&) = delete;
  ByteLocale& operator=(const ByteLocale&) = delete;
  ~ByteLocale() {
    uselocale(previous_);
    if (bytes_) freelocale(bytes_);
  }

 private:
  locale_t bytes_ = newlocale(LC_ALL_MASK, "C", nullptr);
  locale_t previous_ = uselocale(bytes_);
};

// The engine reads its syntax from a word of the process, which is the host program's too.
bool compile_with_our_syntax(std::string_view pattern, re_pattern_buffer& program) {
  static constinit std::mutex mutex;
  const std::lock_guard lock(mutex);
  const reg_syntax_t host_syntax = re_set_syntax(kSyntax);
  const char* error = re_compile_pattern(pattern.data(), pattern.size(), &program);
  re_set_syntax(host_syntax);
  return error == nullptr;
}

}  // namespace

VOS_REGEX_S::~VOS_REGEX_S() { VOS_RegexFree(*this); }

int32_t VOS_RegexCompile(std::string_view pattern, VOS_REGEX_S& regex) {
  VOS_RegexFree(regex);
  const auto expanded = expand_underscores(pattern);
  if (!expanded) return -1;

  const ByteLocale locale;
  regex.program.fastmap = regex.fastmap.data();
  if (compile_with_our_syntax(quote_for_engine(*expanded), regex.program) &&
      re_compile_fastmap(&regex.program) == 0) {
    return 0;
  }
  VOS_RegexFree(regex);
  return -1;
}

void VOS_RegexFree(VOS_REGEX_S& regex) {
  regex.program.fastmap = nullptr;  // or the engine would free it
  regfree(&regex.program);
  regex.program = {};
}

int32_t VOS_RegexExec(VOS_REGEX_S& regex, std::string_view text, int32_t start) {
  if (!regex.program.buffer || text.size() > INT32_MAX) return kRegexFailed;
  const auto length = static_cast<int32_t>(text.size());
  if (start < 0 || start > length) return kRegexNotFound;
  const ByteLocale locale;
  return re_search(&regex.program, text.empty() ? "" : text.data(), length, start, length - start,
                   nullptr);
}

int32_t VOS_RegexMatch(std::string_view pattern, std::string_view text) {
  VOS_REGEX_S regex;
  if (VOS_RegexCompile(pattern, regex) != 0) return -1;
  const int32_t offset = VOS_RegexExec(regex, text);
  if (offset == kRegexFailed) return -1;
  return offset == kRegexNotFound ? 1 : 0;
}

}  // namespace yrn
