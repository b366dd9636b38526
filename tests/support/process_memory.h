// A search of this process's whole memory for secrets. Every readable mapping is read through
// /proc/self/mem, which fails softly on a page that went away meanwhile and trips no sanitizer on
// a poisoned or freed block: exactly the blocks where a forgotten copy is found. The secrets, what
// is typed with them and what a client shows of them live in pages of the search's own, which it
// passes over, and the search runs on a stack in such pages, so that any copy found was made by
// the library.

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace yrn::test {

struct MemoryRange {
  uintptr_t start;
  uintptr_t end;

  bool holds(uintptr_t from, size_t size) const { return from >= start && from + size <= end; }
};

// Pages mapped for the search alone, handed out from the front and wiped when they go.
class OwnPages {
 public:
  explicit OwnPages(size_t size);
  OwnPages(const OwnPages&) = delete;
  OwnPages& operator=(const OwnPages&) = delete;
  ~OwnPages();

  // Room for `size` bytes, zeroed; the pages never move.
  std::span<char> take(size_t size);
  MemoryRange range() const;
  // Runs the work on a thread whose stack of `size` bytes lies in these pages, and waits for it,
  // passing on what it throws. What the work's calls leave below their frames stays in the pages:
  // the registers that the dynamic linker's first binding of a function saves, which may hold a
  // secret compared just before, or a signal's frame.
  void run_on_stack(size_t size, const std::function<void()>& work);

 private:
  char* start_;
  size_t size_;
  size_t used_ = 0;
};

struct MemoryFinding {
  size_t secret;  // its index in the list searched for
  uintptr_t address;
  std::string mapping;  // the line of /proc/self/maps
  std::string around;   // the printable bytes around it, with every secret shown as <n>
};

// Every place where one of the secrets lies, outside the search's own pages.
std::vector<MemoryFinding> find_in_process_memory(std::span<const std::string_view> secrets,
                                                  const OwnPages& own);

// Whether the `size` bytes from `start` hold the text, read as the search reads: a block that a
// sanitizer has poisoned, or whose tail lies beyond what was asked for, is read all the same.
bool memory_holds(const void* start, size_t size, std::string_view text);

}  // namespace yrn::test
