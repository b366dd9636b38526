#include "os/kernel/hash_table.h"

#include <memory>

#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr uint32_t kMemHashTable = 0x00010107;

}  // namespace

UTL_HASH_S* UTL_HashCreate(uint32_t bucket_count, HashOrder order) {
  auto* table = static_cast<UTL_HASH_S*>(
      VOS_Malloc_X(kMemHashTable, sizeof(UTL_HASH_S) + bucket_count * sizeof(UTL_DLL_HEAD_S)));
  if (table == nullptr) return nullptr;
  auto* buckets = reinterpret_cast<UTL_DLL_HEAD_S*>(table + 1);
  std::uninitialized_default_construct_n(buckets, bucket_count);
  return new (table) UTL_HASH_S{{buckets, bucket_count}, order};
}

void UTL_HashInsert(UTL_HASH_S& table, UTL_DLL_NODE_S& node, uint32_t bucket, const void* key) {
  UTL_DLL_HEAD_S& list = table.buckets[bucket];
  if (table.order == nullptr) return UTL_DllAppend(list, node);
  for (UTL_DLL_NODE_S* other = list.anchor.next; other != &list.anchor; other = other->next) {
    const HashPlace place = table.order(*other, key);
    if (place == HashPlace::kBefore) return UTL_DllInsertAfter(list, other->previous, node);
    if (place == HashPlace::kAfter) return UTL_DllInsertAfter(list, other, node);
  }
  UTL_DllAppend(list, node);
}

void UTL_HashRemove(UTL_HASH_S& table, UTL_DLL_NODE_S& node, uint32_t bucket) {
  UTL_DllRemove(table.buckets[bucket], node);
}

void UTL_HashClear(UTL_HASH_S& table, ReleaseNode release) {
  for (UTL_DLL_HEAD_S& bucket : table.buckets) UTL_DllFreeAll(bucket, release);
}

uint32_t UTL_HashDestroy(UTL_HASH_S* table, ReleaseNode release) {
  if (table != nullptr) UTL_HashClear(*table, release);
  return VOS_Free_X(table);
}

}  // namespace yrn
