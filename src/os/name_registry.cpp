#include "os/name_registry.h"

#include <array>

#include "os/global_section.h"
#include "os/kernel/assert.h"
#include "os/kernel/hash_table.h"
#include "os/memory/pool_ptr.h"

namespace yrn {
namespace {

constexpr uint32_t kMemNames = 0x70110;
constexpr uint32_t kBuckets = 101;

struct VOS_NAME_NODE_S : UTL_DLL_NODE_S {
  ObjectName name;
};

struct Registry {
  UTL_HASH_S* table = nullptr;
  uint32_t generated = 0;
};

constinit Registry registry;

uint32_t bucket_of(const ObjectName& name) { return name.word() % kBuckets; }

VOS_NAME_NODE_S* find_name(const ObjectName& name) {
  if (!registry.table) return nullptr;
  const auto differs = [](const ObjectName& key, const UTL_DLL_NODE_S& node) {
    return static_cast<const VOS_NAME_NODE_S&>(node).name != key;
  };
  return static_cast<VOS_NAME_NODE_S*>(
      UTL_HashFind(*registry.table, bucket_of(name), name, differs));
}

// Seven bits of the number in each byte, lowest first.
ObjectName generated_name(uint32_t number) {
  std::array<char, ObjectName::kLength + 1> text{};
  for (size_t i = 0; i < ObjectName::kLength; ++i) {
    text[i] = static_cast<char>(((number >> 7 * i) & 127) + 127);
  }
  return ObjectName(text.data());
}

}  // namespace

uint32_t VOS_NameInit() {
  const GlobalSection section;
  if (!registry.table) registry = {UTL_HashCreate(kBuckets, nullptr), 0};
  if (registry.table) return 0;
  VOS_OutPrintf("Failed to allocate memory\r\n");
  return 1;
}

uint32_t VOS_NameRegister(const ObjectName& name) {
  const GlobalSection section;
  if (!registry.table || find_name(name)) return 1;
  auto node = make_pooled<VOS_NAME_NODE_S>(kMemNames, UTL_DLL_NODE_S{}, name);
  if (!node) return 1;
  UTL_HashInsert(*registry.table, *node.release(), bucket_of(name), nullptr);
  return 0;
}

uint32_t VOS_NameUnregister(const ObjectName& name) {
  const GlobalSection section;
  const PoolPtr<VOS_NAME_NODE_S> node(find_name(name));
  if (!node) return 1;
  UTL_HashRemove(*registry.table, *node, bucket_of(name));
  return 0;
}

uint32_t VOS_NameGenerate(ObjectName& name) {
  const GlobalSection section;
  ObjectName candidate;
  do {
    candidate = generated_name(++registry.generated);
  } while (find_name(candidate));
  if (VOS_NameRegister(candidate) != 0) return 1;
  name = candidate;
  return 0;
}

}  // namespace yrn
