// An array of intrusive lists in one pool block. The caller computes each bucket index, which must
// be below the bucket count, owns the nodes, and does the locking.

#pragma once

#include <cstdint>
#include <span>

#include "base/doubly_linked_list.h"

namespace yrn {

// Where a new node belongs, seen from one that is in the bucket.
enum class HashPlace { kFurtherOn = 0, kBefore = 1, kAfter = 2 };
using HashOrder = HashPlace (*)(const UTL_DLL_NODE_S& existing, const void* key);

struct UTL_HASH_S {
  std::span<UTL_DLL_HEAD_S> buckets;
  HashOrder order;  // null: new nodes are appended
};

// Null when memory is out.
UTL_HASH_S* UTL_HashCreate(uint32_t bucket_count, HashOrder order);

// The key is only for the table's order function.
void UTL_HashInsert(UTL_HASH_S& table, UTL_DLL_NODE_S& node, uint32_t bucket, const void* key);
void UTL_HashRemove(UTL_HASH_S& table, UTL_DLL_NODE_S& node, uint32_t bucket);

// The first node of the bucket for which compare(key, node) is 0, or null.
template <typename Key, typename Compare>
UTL_DLL_NODE_S* UTL_HashFind(const UTL_HASH_S& table, uint32_t bucket, const Key& key,
                             Compare compare) {
  return UTL_DllFind(table.buckets[bucket], key, compare);
}

template <typename Visit>
void UTL_HashWalkBucket(const UTL_HASH_S& table, uint32_t bucket, Visit visit) {
  UTL_DllWalk(table.buckets[bucket], visit);
}

template <typename Visit>
void UTL_HashWalk(const UTL_HASH_S& table, Visit visit) {
  for (const UTL_DLL_HEAD_S& bucket : table.buckets) UTL_DllWalk(bucket, visit);
}

// Both hand every node to `release`, which may free it. The second also frees the table, and gives
// the result of that.
using ReleaseNode = void (*)(UTL_DLL_NODE_S& node);
void UTL_HashClear(UTL_HASH_S& table, ReleaseNode release);
uint32_t UTL_HashDestroy(UTL_HASH_S* table, ReleaseNode release);

}  // namespace yrn
