// Storage for state that must outlive main(): the library's threads may still be running when the
// process runs its static destructors.

#pragma once

#include <utility>

namespace yrn {

// Holds a T that is constructed with the holder and never destroyed.
template <typename T>
class Immortal {
 public:
  template <typename... Args>
  constexpr explicit Immortal(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Immortal(const Immortal&) = delete;
  Immortal& operator=(const Immortal&) = delete;
  ~Immortal() {}  // NOLINT(modernize-use-equals-default): the union's member stays alive

  T& operator*() { return value_; }
  T* operator->() { return &value_; }
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }

 private:
  union {
    T value_;
  };
};

}  // namespace yrn
