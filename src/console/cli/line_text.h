// Text taken from a typed line, which may hold a password: the standard containers that carry
// such words, through an allocator that wipes its memory before it gives it back, so that neither
// a free nor a reallocation leaves a copy in the heap. Pure: runs in any task.

#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace yrn {

template <typename T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() = default;
  template <typename U>
  constexpr explicit(false) WipingAllocator(const WipingAllocator<U>& /*other*/) noexcept {}

  T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* block, size_t count) noexcept {
    explicit_bzero(block, count * sizeof(T));
    std::allocator<T>().deallocate(block, count);
  }

  template <typename U>
  bool operator==(const WipingAllocator<U>& /*other*/) const noexcept {
    return true;
  }
};

// A typed line or one of its words. The characters of a short one are kept inside the object and
// go with the memory that holds it: a WipedVector wipes them, a frame leaves them to the frames
// that follow, so that words are best kept in vectors.
using LineText = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

template <typename T>
using WipedVector = std::vector<T, WipingAllocator<T>>;

}  // namespace yrn
