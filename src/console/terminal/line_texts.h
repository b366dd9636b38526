// The texts of a line that a configuring command sets while other tasks read them: the password,
// which a login compares, and the command that a session runs when it starts. Each is set and
// copied whole under one mutex of its own, held only for the copy, so a reader sees the old text or
// the new one and never a text half cleared. Any task; taken inside any other lock.

#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace yrn {

// Clears the field and copies the value in, cut to leave the terminator.
void set_line_text(char* field, size_t size, std::string_view value);
// Copies the whole field, terminator included, into `out` of the same size.
void copy_line_text(const char* field, size_t size, char* out);

// A copy of one text of a line, wiped when it goes: it may hold a password.
template <size_t Size>
class LineTextCopy {
 public:
  explicit LineTextCopy(const char (&field)[Size]) { copy_line_text(field, Size, text_.data()); }
  LineTextCopy(const LineTextCopy&) = delete;
  LineTextCopy& operator=(const LineTextCopy&) = delete;
  ~LineTextCopy() { explicit_bzero(text_.data(), text_.size()); }

  const char* c_str() const { return text_.data(); }
  bool empty() const { return text_[0] == '\0'; }

 private:
  std::array<char, Size> text_{};
};

}  // namespace yrn
