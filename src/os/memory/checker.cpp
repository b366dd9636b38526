/*
 * Switches the pool scans on and off and turns the damage records they leave into text for
 * memory_warning_slot. VOS_MemCheckSet sets the switches, starts the task and installs the
 * task-switch hook; the task then ages the records at each pass and reports the new ones. The
 * switches and records in pool_scan are used under the pool lock, checker_task under the global
 * section. Where both are needed, the section is taken first, and new code must keep that order.
 */
#include "os/memory/checker.h"

#include <vector>

#include "base/format.h"
#include "os/global_section.h"
#include "os/host_services.h"
#include "os/memory/partitions.h"
#include "os/memory/pool_scan.h"
#include "os/memory/statistics.h"

namespace yrn {
namespace {

using State = MemErrBuf::State;

constexpr uint32_t kTaskPriority = 160;
constexpr uint32_t kPassIntervalMs = 100;

// Guarded by the global section.
struct CheckerTask {
  bool wanted = false;
  bool exists = false;  // it outlives `wanted` by up to one sleep
};
constinit CheckerTask checker_task;

std::string describe_part(const MemErrBuf& record) {
  switch (record.part) {
    case DamagedPart::kRamSlice:
      return format_text("RAM SLICE; Block Size = %u", record.block_size);
    case DamagedPart::kSramSlice:
      return format_text("SRAM SLICE; Block Size = %u", record.block_size);
    case DamagedPart::kRawSlice:
      return "RAW SLICE";
    case DamagedPart::kGroupHead:
      return "PAGE GROUP HEAD";
    case DamagedPart::kRamBlock:
      return "RAM BLOCK";
  }
  return "Unknown!";
}

std::string describe(const MemErrBuf& record) {
  std::string text = format_text(
      "Memory error detected!\r\nSlot : %u; Bad memory address : 0x%lx\r\nMemory type : %s"
      "\r\nTask Id : %d",
      VOS_GetSelfSlot(), address_of(record.address), describe_part(record).c_str(),
      static_cast<int32_t>(record.task));
  if (!record.before) return text;
  const BlockBefore& before = *record.before;
  text += format_text(
      "\r\nThe information of memory before :\r\nMoudle ID : 0x%x; Sub Moudle ID : 0x%x"
      "\r\nLength : %u; Length used : %u",
      module_id(before.info), sub_id(before.info), before.length, before.used_length);
  if (before.file) text += format_text("\r\nFileName : %s", before.file);
  return text + format_text("\r\nLine number : %u; Time malloc : %u", before.line, before.second);
}

// Moves each record one step on and returns copies of the new ones. A new record becomes
// kReported; one marked kFoundAgain goes back to kReported without a second report. One still
// kReported since the last pass was not found again and is cleared, so the same damage would be
// reported afresh if it came back.
std::vector<MemErrBuf> age_records() {
  const PoolLock lock;
  std::vector<MemErrBuf> fresh;
  for (MemErrBuf& record : pool_scan->records) {
    if (record.state == State::kNew) fresh.push_back(record);
    if (record.state == State::kNew || record.state == State::kFoundAgain) {
      record.state = State::kReported;
    } else {
      record = {};
    }
  }
  return fresh;
}

// In one hold of the section, so that a new switch-on finds either this task or its name free.
void end_unless_wanted() {
  // `wanted` and `exists` must be judged and changed together: were the section left between them,
  // start_task could count on a task that is about to delete itself.
  const GlobalSection section;
  if (checker_task.wanted) return;
  checker_task.exists = false;
  VOS_T_Delete(kSelf);
}

void VOS_MemCheckTask() {
  for (;;) {
    end_unless_wanted();
    report_memory_damage();
    VOS_T_Delay(kPassIntervalMs);
  }
}

bool start_task() {
  TaskId id = 0;
  // Expects the global section. A task that was switched off but is still asleep counts as
  // existing: setting `wanted` again keeps it running, and no second MemC is created.
  if (!checker_task.exists &&
      VOS_CreateTask("MemC", id, without_arguments<VOS_MemCheckTask>, kTaskPriority) != VOS_OK) {
    return false;
  }
  checker_task = {.wanted = true, .exists = true};
  return true;
}

bool set_slice_checks(SliceChecks& checks, bool on, uint32_t detail) {
  if (!on) {
    // Switching off ignores the detail and clears every class at once.
    checks = {};
    return true;
  }
  checks.on = true;
  // Classes add up over calls: switching on one class and then another leaves both on.
  if (detail == kCheckEveryClass) {
    checks.classes.fill(true);
  } else if (is_slice_class(detail)) {
    checks.classes[detail] = true;
  } else if (detail != kCheckHeadsOnly) {
    return false;
  }
  // Heads-only stops the slice scan but keeps the classes marked earlier, so they count again once
  // a class is switched on.
  checks.slices = detail != kCheckHeadsOnly;
  return true;
}

bool set_switches(bool on, CheckTarget target, uint32_t detail) {
  switch (target) {
    case CheckTarget::kRam:
      return set_slice_checks(pool_scan->ram, on, detail);
    case CheckTarget::kSram:
      return set_slice_checks(pool_scan->sram, on, detail);
    case CheckTarget::kAll:
      // The caller's detail is replaced by kCheckEveryClass, which set_slice_checks always
      // accepts, so the results need no test. The raw switch follows by falling through.
      set_slice_checks(pool_scan->ram, on, kCheckEveryClass);
      set_slice_checks(pool_scan->sram, on, kCheckEveryClass);
      [[fallthrough]];
    case CheckTarget::kRaw:
      pool_scan->raw = on;
      return true;
  }
  // Reached by a number that names no target, such as 4 cast to CheckTarget.
  return false;
}

const char* on_or_off(bool on) { return on ? "ON" : "OFF"; }

std::string describe(const char* name, const SliceChecks& checks) {
  std::string text = format_text("\r\n%s Check Status : %s", name, on_or_off(checks.on));
  if (!checks.on) return text;
  if (!checks.slices) return text + "(Check Group Only)";
  text += "(Check Slice)";
  for (uint8_t slice_class = kFirstClass; slice_class <= kLastClass; ++slice_class) {
    text += format_text("\r\n%6u bytes slice : %s", class_size(slice_class),
                        on_or_off(checks.classes[slice_class]));
  }
  return text;
}

}  // namespace

uint32_t VOS_MemCheckSet(CheckAction action, CheckTarget target, uint32_t detail, TaskId task) {
  if (action > CheckAction::kOff) return VOS_ERR;
  const GlobalSection section;
  const bool on = action == CheckAction::kOn;
  if (on) {
    if (!TSK_CheckTaskID(task)) return VOS_ERR;
    mem_check_task = task;
    if (!start_task()) return VOS_ERR;
  }

  const PoolLock lock;
  if (!set_switches(on, target, detail)) return VOS_ERR;
  if (on) {
    // Installed only after the switches were accepted.
    VOS_SetMemCheckHook(VOS_MemCheckOnSwitch);
  } else if (!pool_scan->any_on()) {
    VOS_SetMemCheckHook(nullptr);
    checker_task.wanted = false;
  }
  return VOS_OK;
}

std::string VOS_MemCheckShowStatus() {
  const PoolLock lock;
  std::string text;
  if (pool_scan->any_on()) {
    // Read once, so that the number and the remark after it agree.
    const uint32_t task = mem_check_task;
    text = format_text("\r\nThe index of the task to be checked : %u%s", task,
                       task == 0 ? "(Check all task)" : "");
  }
  return text + describe("RAM", pool_scan->ram) + describe("SRAM", pool_scan->sram) +
         "\r\nRAW Check Status : " + on_or_off(pool_scan->raw);
}

void report_memory_damage() {
  // age_records has released the pool lock by now, so the texts are built and the slot is called
  // outside it.
  for (const MemErrBuf& record : age_records()) memory_warning_slot(describe(record));
}

void reset_memory_checker() {
  const GlobalSection section;
  const PoolLock lock;
  *pool_scan = {};
  checker_task.wanted = false;
  mem_check_task = 0;
}

}  // namespace yrn
