// Password words of matched commands.

#include "console/cli/password_words.h"

#include "console/cli/line_text.h"
#include "console/cli/parameter_types.h"
#include "console/cli/text.h"
#include "console/cli/words.h"

namespace yrn {

namespace {

// Finds the parameters of a matched command that hold a password and overwrites them in a copy of
// the typed line. The verdict comes from the matched elements' descriptors, while the text to
// replace comes from splitting the line again, so word i of the match and word i of the split must
// be the same word.
bool is_password_keyword(std::string_view keyword) {
  for (const std::string_view known : {"password", "simple", "cipher"}) {
    if (CLI_EqualIgnoringCase(keyword, known)) return true;
  }
  return false;
}

}  // namespace

bool CLI_IsPasswordWord(const CmdMatch& match, size_t word) {
  if (word >= match.words.size()) return false;
  if (CLI_GetParaType(*match.words[word].element->descriptor) == ParaType::kKeyword) return false;
  // Walks back over other parameters and stops at the first keyword: after "cipher" a value
  // counts, but after "password X level" it does not, because "level" is nearer.
  for (size_t i = word; i-- > 0;) {
    const CmdWordDesc& descriptor = *match.words[i].element->descriptor;
    if (CLI_GetParaType(descriptor) == ParaType::kKeyword) {
      return is_password_keyword(descriptor.text);
    }
  }
  return false;
}

bool CLI_HasPasswordWord(const CmdMatch& match) {
  for (size_t i = 0; i < match.words.size(); ++i) {
    if (CLI_IsPasswordWord(match, i)) return true;
  }
  return false;
}

std::string CLI_MaskPasswordWords(std::string_view line, const CmdMatch& match) {
  if (!CLI_HasPasswordWord(match)) return std::string(line);
  // The line is masked in a copy that is wiped when it goes; what is given back holds no password.
  LineText masked(line);
  CliVector* typed = CLI_SplitLineWithPos(masked);
  if (typed == nullptr) return std::string(kPasswordMask);
  const auto* last = CLI_VectorSlot<CliWordPos>(*typed, typed->used - 1);
  // Runs from the last word to the first, since the mask may change the line's length and the
  // start and end of earlier words must stay valid. In "password simple abc" characters 16 to 18
  // become the mask.
  for (size_t i = match.words.size(); i-- > 0;) {
    const auto* position = CLI_VectorSlot<CliWordPos>(*typed, i);
    if (!CLI_IsPasswordWord(match, i)) continue;
    if (position == nullptr ||
        last == nullptr) {  // the words no longer line up: show nothing of the line
      CLI_FreeWordPosVec(typed);
      return std::string(kPasswordMask);
    }
    const bool rest = CLI_GetParaType(*match.words[i].element->descriptor) == ParaType::kText;
    const uint32_t end = rest ? last->end : position->end;
    masked.replace(position->start, end - position->start, kPasswordMask);
  }
  CLI_FreeWordPosVec(typed);
  return std::string(masked);
}

}  // namespace yrn
