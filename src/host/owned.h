// Ownership of objects that a C library hands out.

#pragma once

#include <memory>

namespace yrn {

template <auto Release>
struct ReleaseWith {
  template <typename T>
  void operator()(T* object) const {
    Release(object);
  }
};

// A unique pointer that gives its object back through the function Release.
template <typename T, auto Release>
using Owned = std::unique_ptr<T, ReleaseWith<Release>>;

}  // namespace yrn
