#include "files/mapping.h"

#include <algorithm>
#include <utility>

#include "files/blocks.h"
#include "files/encrypted_changes.h"
#include "files/log.h"
#include "files/results.h"

namespace yrn {
namespace {

int32_t FSM_Tool_CreateMapHandle(const FsmMapOps& ops, FsmFileHandle& file, uint32_t length,
                                 uint32_t begin, FsmMapParam param, FsmMapPtr& map) {
  if (length == 0) return kFsmBadLength;
  map = std::make_unique<FsmMapHandle>(ops);
  FsmMapContext& context = map->context;
  context.file = file.link;
  context.begin = begin;
  context.plaintext_length = file.context.plaintext_length;
  context.writes_through = host::writes_through(param.protection, param.flags);
  if (file.context.encrypted) {
    if (const int32_t error = FSM_Tool_Malloc(length, context.cache)) return error;
  }
  return ops.map(file.host, length, begin, param, context.host);
}

// The cache is filled and stored by file calls: where they report a file cut short or a full
// device, touching the host's pages would raise SIGBUS.
int32_t fill_cache(FsmFileHandle& file, FsmMapContext& context, uint32_t offset) {
  const int32_t result = FSM_Tool_DecryptRead(file, context.begin, context.cache);
  if (result != kFsmOk) DIAG_ERR("FSM_Map => aes-decrypt[%d]", result);
  context.pvOperator = context.cache.data() + (offset - context.begin);
  return result;
}

// The file may have grown or shrunk since it was mapped; a sync changes its length neither way.
int32_t store_cache(FsmFileHandle& file, const FsmMapContext& context) {
  const uint32_t stop = std::min(context.plaintext_length, file.context.plaintext_length);
  if (stop <= context.begin) return kFsmOk;
  return write_encrypted(file, context.begin, ByteView(context.cache).first(stop - context.begin));
}

int32_t report_closed_file(const char* operation) {
  DIAG_ERR("%s => the mapped file is closed", operation);
  return kFsmBadArgument;
}

}  // namespace

int32_t FSM_Map(const FsmMapOps& ops, FsmFileHandle& file, uint32_t length, uint32_t offset,
                FsmMapParam param, FsmMapPtr& map) {
  FSM_DEBUG("FSM_Map => FSM_Map start...");
  uint32_t begin = offset;
  if (file.context.encrypted) {
    if (offset > file.context.ciphertext_end) return kFsmBadPosition;
    begin = block_floor(offset);
    length = file.context.ciphertext_end - begin;
  }
  FSM_DEBUG("FSM_Map => mapping-range: bgn<%u>, end<%u>", begin, begin + length);

  FsmMapPtr mapped;
  if (const int32_t error = FSM_Tool_CreateMapHandle(ops, file, length, begin, param, mapped)) {
    DIAG_ERR("FSM_Map => create map handle[%d]", error);
    return error;
  }
  FsmMapContext& context = mapped->context;
  FSM_DEBUG("FSM_MAP => [OK]: get map context<%p>", static_cast<void*>(&context));
  if (!file.context.encrypted) {
    context.pvOperator = context.host.origin.data();
  } else if (const int32_t error = fill_cache(file, context, offset)) {
    return error;
  }
  FSM_DEBUG("FSM_Map => mapping-point: origin<%p>, oprt<%p>, cache<%p>", context.host.origin.data(),
            context.pvOperator, context.cache.data());
  map = std::move(mapped);
  return kFsmOk;
}

int32_t FSM_SyncMap(FsmMapHandle& map, uint32_t length, int32_t flags) {
  FsmMapContext& context = map.context;
  FsmFileHandle* file = *context.file;
  if (file == nullptr) return report_closed_file("FSM_SyncMap");
  int32_t stored = kFsmOk;
  if (file->context.encrypted && context.writes_through) {
    stored = store_cache(*file, context);
    if (stored == kFsmOk) length = static_cast<uint32_t>(context.cache.size());
  }
  const int32_t synced = map.ops.sync(context.host, length, flags);
  return stored != kFsmOk ? stored : synced;
}

int32_t FSM_Unmap(FsmMapPtr map) {
  const int32_t unmapped = map->ops.unmap(map->context.host);
  return *map->context.file == nullptr ? report_closed_file("FSM_Unmap") : unmapped;
}

}  // namespace yrn
