/*
 * Keeps a table of module rows, each a heap block whose pointer sits in a growable vector, behind
 * one process-wide lock. The table must be made before the first registration, which until then
 * fails with 21. Registration puts a row in the first empty slot, removal frees the row and
 * empties its slot, and look-ups scan upwards from slot 0. No pointer to a row leaves the lock:
 * callers get a slot number or a copy.
 */
#include "console/plane/registry.h"

#include <mutex>
#include <optional>

#include "console/plane/vector.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

struct Registry {
  std::mutex lock;
  CfgVector modules{};  // of CfgModule
};

Registry& registry() {
  static Registry* const instance = new Registry;  // outlives every task
  return *instance;
}

CfgModule* row_at(const CfgVector& modules, uint32_t slot) {
  return static_cast<CfgModule*>(CFG_VectGet(modules, slot));
}

// A removal can leave a null hole below `used`, hence the null test. The caller must hold the
// lock.
std::optional<uint32_t> first_slot_of(const CfgVector& modules, uint32_t module_id) {
  for (uint32_t slot = 0; slot < modules.used; ++slot) {
    const CfgModule* row = row_at(modules, slot);
    if (row && row->module_id == module_id) return slot;
  }
  return std::nullopt;
}

}  // namespace

uint32_t CFG_PlaneInit() {
  CFG_InitModuleTable();
  CFG_InitMsgSeq();
  return kCfgOk;
}

void CFG_InitModuleTable() {
  Registry& table = registry();
  const std::lock_guard hold(table.lock);
  auto** slots = static_cast<void**>(VOS_Malloc_X(kMemCfgSlots, sizeof(void*)));
  if (slots == nullptr) {
    VOS_Assert_X(false);
    table.modules = {};  // every registration then fails for want of memory
    return;
  }
  slots[0] = nullptr;
  table.modules = {0, 1, slots};
}

uint32_t CFG_RegModule(uint32_t module_id, uint32_t task_id, uint32_t queue_id, uint32_t events,
                       CfgMsgHandler handler) {
  // Queue mode needs only one of the two: no handler, task 7 and queue 0 passes, while a handler
  // with task 7 fits neither mode and gives 1.
  const bool direct = handler != nullptr && task_id == 0 && queue_id == 0;
  const bool queued = handler == nullptr && (task_id != 0 || queue_id != 0);
  if (!VOS_Assert_X(direct || queued)) return kCfgBadArgument;

  Registry& table = registry();
  const std::lock_guard hold(table.lock);
  // A vector without slots must not reach CFG_VectAdd: doubling 0 gives 0, so CFG_VectEnsure would
  // never end.
  if (table.modules.allocated == 0) return kCfgNoMemory;
  VOS_Assert_X(!first_slot_of(table.modules, module_id));
  auto* row = static_cast<CfgModule*>(VOS_Malloc_X(kMemCfgModule, sizeof(CfgModule)));
  if (row == nullptr) return kCfgNoMemory;
  *row = {module_id, task_id, queue_id, events, handler};
  uint32_t slot = 0;
  if (const uint32_t result = CFG_VectAdd(table.modules, row, slot); result != kCfgOk) {
    // The row never got into the table, so it is freed here; an error from the free replaces the
    // vector's.
    const uint32_t freed = VOS_Free_X(row);
    return freed != 0 ? freed : result;
  }
  return kCfgOk;
}

uint32_t CFG_UnregModule(uint32_t module_id) {
  Registry& table = registry();
  const std::lock_guard hold(table.lock);
  const auto slot = first_slot_of(table.modules, module_id);
  if (!slot) return kCfgBadArgument;
  void* row = CFG_VectTake(table.modules, *slot);
  return VOS_Free_X(row);
}

uint32_t CFG_FindModule(uint32_t module_id, uint32_t& slot) {
  Registry& table = registry();
  const std::lock_guard hold(table.lock);
  const auto found = first_slot_of(table.modules, module_id);
  if (!found) return kCfgUnknownModule;
  slot = *found;
  return kCfgOk;
}

bool find_module_row(uint32_t module_id, CfgModule& row) {
  Registry& table = registry();
  const std::lock_guard hold(table.lock);
  const auto slot = first_slot_of(table.modules, module_id);
  if (!slot) return false;
  // Copied under the lock, because CFG_UnregModule may free the row as soon as it is released.
  row = *row_at(table.modules, *slot);
  return true;
}

}  // namespace yrn
