// Word splitting and in-place trimming for the command line. A word's copy is wiped before it is
// freed: it may be a typed password.

#include "console/cli/words.h"

#include <cstring>
#include <optional>

#include "console/cli/text.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

struct Span {
  size_t start;
  size_t end;
};

// The next word at or after `at`, or none at the end of the line.
std::optional<Span> next_word(std::string_view line, size_t at) {
  while (at < line.size() && CLI_IsBlank(line[at])) ++at;
  if (at == line.size()) return std::nullopt;
  if (line[at] == '"') {
    const size_t close = line.find('"', at + 1);
    if (close != std::string_view::npos && (close + 1 == line.size() || line[close + 1] == ' ')) {
      return Span{at, close + 1};
    }
  }
  size_t end = at;
  while (end < line.size() && !CLI_IsBlank(line[end])) ++end;
  return Span{at, end};
}

char* copy_word(std::string_view word) {
  auto* text = static_cast<char*>(VOS_Malloc_X(kCliMemWord, word.size() + 1));
  if (text == nullptr) return nullptr;
  std::memcpy(text, word.data(), word.size());
  text[word.size()] = '\0';
  return text;
}

void free_word(void* word) {
  explicit_bzero(word, std::strlen(static_cast<const char*>(word)));
  VOS_Free_X(word);
}

void free_word_pos(void* item) {
  auto* word = static_cast<CliWordPos*>(item);
  free_word(word->text);
  VOS_Free_X(word);
}

// The line's words, each made by `make` and appended; null when there are none or memory is short.
template <typename Make>
CliVector* split(std::string_view line, Make make, void (*free_item)(void*)) {
  const size_t nul = line.find('\0');
  if (nul != std::string_view::npos) line = line.substr(0, nul);
  std::optional<Span> word = next_word(line, 0);
  if (!word) return nullptr;
  CliVector* words = CLI_VectorInit(1);
  if (words == nullptr) return nullptr;
  for (; word; word = next_word(line, word->end)) {
    void* item = make(line, *word);
    if (item == nullptr || CLI_VectorSetIndex(*words, words->used, item) == kCliNoSlot) {
      if (item != nullptr) free_item(item);
      CLI_VectorForEach<void>(*words, free_item);
      CLI_VectorFree(words);
      return nullptr;
    }
  }
  return words;
}

}  // namespace

CliVector* CLI_SplitLine(std::string_view line) {
  return split(
      line,
      [](std::string_view text, Span word) -> void* {
        return copy_word(text.substr(word.start, word.end - word.start));
      },
      free_word);
}

void CLI_FreeWordVec(CliVector* words) {
  if (words == nullptr) return;
  CLI_VectorForEach<void>(*words, free_word);
  CLI_VectorFree(words);
}

CliVector* CLI_SplitLineWithPos(std::string_view line) {
  return split(
      line,
      [](std::string_view text, Span word) -> void* {
        auto* record = static_cast<CliWordPos*>(VOS_Malloc_X(kCliMemWordPos, sizeof(CliWordPos)));
        char* copy = copy_word(text.substr(word.start, word.end - word.start));
        if (record == nullptr || copy == nullptr) {
          VOS_Free_X(record);
          if (copy != nullptr) free_word(copy);
          return nullptr;
        }
        *record =
            CliWordPos{copy, static_cast<uint32_t>(word.start), static_cast<uint32_t>(word.end)};
        return record;
      },
      free_word_pos);
}

void CLI_FreeWordPosVec(CliVector* words) {
  if (words == nullptr) return;
  CLI_VectorForEach<void>(*words, free_word_pos);
  CLI_VectorFree(words);
}

char* CLI_KeepFirstWord(char* text) {
  const std::string_view line(text);
  const std::optional<Span> word = next_word(line, 0);
  if (!word) return text;
  const size_t length = word->end - word->start;
  std::memmove(text, text + word->start, length);
  std::memset(text + length, 0, line.size() - length);
  return text;
}

char* CLI_SkipBlanks(char* text) {
  while (*text != '\0' && CLI_IsBlank(*text)) ++text;
  return *text == '\0' ? nullptr : text;
}

char* CLI_TrimRight(char* text) {
  size_t length = std::strlen(text);
  while (length != 0 && CLI_IsBlank(text[length - 1])) text[--length] = '\0';
  return length == 0 ? nullptr : text;
}

char* CLI_Trim(char* text) {
  char* start = CLI_SkipBlanks(text);
  return start == nullptr ? nullptr : CLI_TrimRight(start);
}

}  // namespace yrn
