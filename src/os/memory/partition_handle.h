// The check with which every operation of a partition manager begins.

#pragma once

#include "os/memory/errors.h"

namespace yrn {

template <auto Operation>
struct ByHandle;

template <typename Head, typename... Args, uint32_t (*Operation)(Head&, Args...)>
struct ByHandle<Operation> {
  static uint32_t call(uint8_t* handle, Args... args) {
    if (handle == nullptr) return raise_error(Head::kNullError);
    Head& head = *reinterpret_cast<Head*>(handle);
    if (head.magic != Head::kMagic) return raise_error(Head::kMagicError);
    return Operation(head, args...);
  }
};

// Turns an operation on a partition's head into one on its handle, which may be null or wrong.
template <auto Operation>
inline constexpr auto by_handle = &ByHandle<Operation>::call;

}  // namespace yrn
