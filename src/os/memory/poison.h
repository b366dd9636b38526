// To AddressSanitizer the pool is one big allocation, which would hide every overrun. So all that
// no caller owns is poisoned: free blocks, the tail behind the size asked for, and the guard at the
// start of each head. In other builds none of this costs anything.

#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define YRN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YRN_ASAN 1
#endif
#endif

#ifdef YRN_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace yrn {

#ifdef YRN_ASAN
inline void poison(const void* start, size_t size) { __asan_poison_memory_region(start, size); }
inline void unpoison(const void* start, size_t size) { __asan_unpoison_memory_region(start, size); }
#else
inline void poison(const void* /*start*/, size_t /*size*/) {}
inline void unpoison(const void* /*start*/, size_t /*size*/) {}
#endif

// A field of the pool's own that lies in poisoned memory.
template <typename T>
class Unwatched {
 public:
  __attribute__((no_sanitize("address"))) T get() const { return value_; }
  __attribute__((no_sanitize("address"))) void set(T value) { value_ = value; }

  operator T() const { return get(); }  // NOLINT(google-explicit-constructor)
  Unwatched& operator=(T value) {
    set(value);
    return *this;
  }
  // A plain copy would be watched.
  Unwatched& operator=(const Unwatched&) = delete;

 private:
  T value_{};
};

template <typename T>
T peek(const void* address) {
  return static_cast<const Unwatched<T>*>(address)->get();
}

}  // namespace yrn
