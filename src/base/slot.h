// A call from a lower folder into a higher one. The lower folder holds the slot, start-up fills it.

#pragma once

#include <atomic>

namespace yrn {

template <typename Signature>
class Slot;

// Any thread may fill or call a slot. Calling an empty one does nothing and gives Result{}.
template <typename Result, typename... Args>
class Slot<Result(Args...)> {
 public:
  using Function = Result (*)(Args...);

  constexpr Slot() = default;
  constexpr explicit Slot(Function function) : function_(function) {}

  void set(Function function) { function_.store(function, std::memory_order_release); }
  Function get() const { return function_.load(std::memory_order_acquire); }
  explicit operator bool() const { return get() != nullptr; }

  Result operator()(Args... args) const {
    const Function function = get();
    return function ? function(static_cast<Args&&>(args)...) : Result();
  }

 private:
  std::atomic<Function> function_{nullptr};
};

}  // namespace yrn
