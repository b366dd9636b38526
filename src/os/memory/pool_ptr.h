// Owners of pool memory: an object, a run of bytes, and an allocator for standard containers.

#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "base/bytes.h"
#include "os/memory/allocate.h"

namespace yrn {

// Destroys the object and frees its block. A pointer to a base class must be the block's start.
struct PoolDelete {
  template <typename T>
  void operator()(T* object) const {
    if constexpr (!std::is_void_v<T>) object->~T();
    VOS_Free_X(object);
  }
};

template <typename T>
using PoolPtr = std::unique_ptr<T, PoolDelete>;

// A module information word that picks up its call site, for calls that end in a parameter pack.
struct PoolTag {
  // NOLINTNEXTLINE(google-explicit-constructor)
  PoolTag(uint32_t word, CallSite site = CallSite::here()) : info(word), where(site) {}

  uint32_t info;
  CallSite where;
};

// make_pooled<T>(module, arguments...) builds T{arguments...} in the pool. Null without memory.
template <typename T, typename... Args>
[[nodiscard]] PoolPtr<T> make_pooled(PoolTag tag, Args&&... args) {
  static_assert(alignof(T) <= kPoolAlignment);
  PoolPtr<void> block(VOS_Malloc_X(tag.info, sizeof(T), tag.where));
  if (!block) return nullptr;
  new (block.get()) T{std::forward<Args>(args)...};
  return PoolPtr<T>(static_cast<T*>(block.release()));
}

// Bytes from the pool, with their number. False and empty when the allocation failed.
class PoolBlock {
 public:
  PoolBlock() = default;
  // Not cleared. A size of 0 fails.
  PoolBlock(uint32_t info, size_t size, CallSite where = CallSite::here())
      : data_(static_cast<uint8_t*>(VOS_Malloc_X(info, size, where))), size_(size) {}

  static PoolBlock copy_of(uint32_t info, ByteView bytes, CallSite where = CallSite::here()) {
    PoolBlock block(info, bytes.size(), where);
    if (block) std::memcpy(block.data(), bytes.data(), bytes.size());
    return block;
  }

  explicit operator bool() const { return data_ != nullptr; }
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return data_ ? size_ : 0; }
  MutableBytes bytes() { return {data(), size()}; }
  ByteView bytes() const { return {data(), size()}; }

  // The caller now owes the VOS_Free_X.
  [[nodiscard]] uint8_t* release() { return data_.release(); }

 private:
  PoolPtr<uint8_t> data_;
  size_t size_ = 0;
};

// std::deque<T, PoolAllocator<T, kMemCswm>>. Throws std::bad_alloc when memory is short.
template <typename T, uint32_t Info>
struct PoolAllocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = PoolAllocator<U, Info>;
  };

  PoolAllocator() = default;
  template <typename U>
  PoolAllocator(const PoolAllocator<U, Info>& /*other*/) {}  // NOLINT(google-explicit-constructor)

  T* allocate(size_t count) {
    static_assert(alignof(T) <= kPoolAlignment);
    void* block = count <= UINT32_MAX / sizeof(T) ? VOS_Malloc_X(Info, count * sizeof(T)) : nullptr;
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t /*count*/) { VOS_Free_X(block); }

  bool operator==(const PoolAllocator&) const = default;
};

// Resizes a vector without reserving more than that. False, and no change, when memory is short.
template <typename Vector>
[[nodiscard]] bool try_resize(Vector& vector, size_t size) {
  try {
    vector.reserve(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  vector.resize(size);
  return true;
}

}  // namespace yrn
