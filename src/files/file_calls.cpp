// The stream and descriptor calls. A handle knows its table, so the two families differ only in how
// they open and in the shape of their results.

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "files/calls.h"
#include "files/file_io.h"
#include "files/last_error.h"
#include "files/log.h"
#include "files/mapping.h"
#include "files/open.h"
#include "files/replacement.h"
#include "files/state.h"
#include "files/watchlog/records.h"
#include "host/native_path.h"

namespace yrn {
namespace {

constexpr size_t kMaxModeLength = 13;

uint32_t items_in(uint32_t bytes, uint32_t item_size) {
  return bytes / item_size + (bytes % item_size != 0 ? 1 : 0);
}

// The product, or for one that no file can hold a size that no file can hold either.
uint32_t bytes_in(uint32_t item_size, uint32_t count) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{item_size} * count, UINT32_MAX));
}

void record_open(const char* path, bool existed, uint32_t size) {
  WatchLog_Api_WriteLog(existed ? WatchOperation::kOpened : WatchOperation::kCreated, path, size);
}

// Gives back what was read beyond the first newline, and says how long the line is.
uint32_t keep_first_line(FsmFileHandle& file, std::string_view text) {
  const auto count = static_cast<uint32_t>(text.size());
  const size_t newline = text.find('\n');
  if (newline == std::string_view::npos) {
    FSM_NOTICE("yrn_readline => do not find enter");
    return count;
  }
  const auto length = static_cast<uint32_t>(newline + 1);
  if (yrn_fseek(&file, -static_cast<int32_t>(count - length), SEEK_CUR) == 0) return length;
  DIAG_ERR("yrn_readline => [ERROR] seek failed");
  return count;
}

const char* write_complaint(const void* buffer, uint32_t item_size, const FsmFileHandle* file) {
  if (!layer_ready()) return " Param Error!!";
  if (file == nullptr) return " File handle is null!";
  if (buffer == nullptr) return " pucInBuf is null!";
  return item_size == 0 ? " Block size is 0!" : nullptr;
}

}  // namespace

FsmFileHandle* yrn_fopen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr || !LockedFsmState()->initialised) return nullptr;
  std::string text = mode;
  const size_t unwatched = text.find('n');
  const bool watched = unwatched == std::string::npos;
  if (!watched) text.erase(unwatched, 1);
  if (!succeeded(text.size() <= kMaxModeLength ? kFsmOk : kFsmBadLength)) return nullptr;

  const bool existed = watched && yrn_access(path, host::native::kExists) == 0;
  FsmFilePtr file;
  if (!succeeded(FSM_OpenFile(FSM_GetLibcFileOps(), path, {.text = text}, file))) return nullptr;
  uint32_t size = 0;
  if (existed) yrn_fgetsize(file.get(), &size);
  if (watched) record_open(path, existed, size);
  return file.release();
}

int32_t yrn_fclose(FsmFileHandle* file) {
  FsmFilePtr owned(file);
  return may_proceed(file) ? zero_or_minus_one(FSM_CloseFile(std::move(owned))) : -1;
}

uint32_t yrn_fread(void* buffer, uint32_t item_size, uint32_t count, FsmFileHandle* file) {
  if (!layer_ready() || file == nullptr || buffer == nullptr || item_size == 0) return 0;
  return items_in(yrn_read(file, buffer, bytes_in(item_size, count)), item_size);
}

uint32_t yrn_fwrite(const void* buffer, uint32_t item_size, uint32_t count, FsmFileHandle* file) {
  if (const char* complaint = write_complaint(buffer, item_size, file)) {
    DIAG_ERR("%s", complaint);
    return 0;
  }
  const int32_t result = FSM_WriteFile(*file, bytes_at(buffer, bytes_in(item_size, count)));
  if (succeeded(result)) return count;
  DIAG_ERR("Write Error : %d!!!", result);
  return 0;
}

uint32_t yrn_readline(char* buffer, uint32_t size, FsmFileHandle* file) {
  if (buffer == nullptr || file == nullptr || !layer_ready() || size == 0) return 0;
  uint32_t count = 0;
  const int32_t result = FSM_ReadFile(*file, mutable_bytes_at(buffer, size - 1), count);
  if ((!succeeded(result) && result != kFsmEnd) || count == 0) {
    DIAG_ERR("yrn_readline => [ERROR] err<%d>, read<%u>", result, count);
    return 0;
  }
  const uint32_t length = keep_first_line(*file, {buffer, count});
  buffer[length] = '\0';
  return length;
}

int32_t yrn_fseek(FsmFileHandle* file, int32_t offset, int32_t whence) {
  if (may_proceed(file)) return zero_or_minus_one(FSM_SeekFile(*file, whence, offset));
  if (file == nullptr) DIAG_ERR("FSM_SeekFile => [ERROR] input");
  return -1;
}

int32_t yrn_ftell(FsmFileHandle* file) {
  if (!layer_ready()) return -1;
  uint32_t position = 0;
  succeeded(file != nullptr ? FSM_TellFile(*file, position) : kFsmBadArgument);
  return static_cast<int32_t>(position);
}

int32_t yrn_fchsize(FsmFileHandle* file, uint32_t size) {
  return may_proceed(file) ? zero_or_minus_one(FSM_ChangeSize(*file, size)) : -1;
}

int32_t yrn_fgetsize(FsmFileHandle* file, uint32_t* size) {
  if (!layer_ready()) return kFsmNotInitialised;
  const int32_t result =
      file != nullptr && size != nullptr ? FSM_GetFileSize(*file, *size) : kFsmBadArgument;
  succeeded(result);
  return result;
}

// The reason after a failed open is that of closing no handle.
int32_t yrn_getfilesize(const char* path) {
  if (!may_proceed(path)) return -1;
  FsmFilePtr file;
  uint32_t size = 0;
  const bool known = FSM_OpenFile(FSM_GetLibcFileOps(), path, {.text = "r"}, file) == kFsmOk &&
                     succeeded(FSM_GetFileSize(*file, size));
  return yrn_fclose(file.release()) == 0 && known ? static_cast<int32_t>(size) : -1;
}

int32_t yrn_freplace(const char* path, const void* buffer, uint32_t length) {
  if (!may_proceed(path, buffer)) return -1;
  const bool existed = yrn_access(path, host::native::kExists) == 0;
  const int32_t result =
      zero_or_minus_one(FSM_ReplaceFile(FSM_GetLibcFileOps(), path, bytes_at(buffer, length)));
  if (result == 0) record_open(path, existed, length);
  return result;
}

FsmFileHandle* yrn_open(const char* path, int32_t flags, uint32_t mode) {
  if (!may_proceed(path)) return nullptr;
  const bool watched = (mode & kFsmNoWatchRecord) == 0;
  const bool existed = watched && yrn_access(path, host::native::kExists) == 0;
  const int32_t size = existed ? std::max(yrn_getfilesize(path), 0) : 0;
  FsmFilePtr file;
  const FsmOpenMode host_mode{.flags = flags, .permissions = mode & ~kFsmNoWatchRecord};
  const int32_t result = FSM_OpenFile(FSM_GetPosixFileOps(), path, host_mode, file);
  if (watched) record_open(path, existed, static_cast<uint32_t>(size));
  return succeeded(result) ? file.release() : nullptr;
}

int32_t yrn_fdclose(FsmFileHandle* file) { return yrn_fclose(file); }

uint32_t yrn_read(FsmFileHandle* file, void* buffer, uint32_t length) {
  uint32_t count = 0;
  if (may_proceed(file, buffer))
    succeeded(FSM_ReadFile(*file, mutable_bytes_at(buffer, length), count));
  return count;
}

uint32_t yrn_write(FsmFileHandle* file, const void* buffer, uint32_t length) {
  if (!may_proceed(file, buffer)) return 0;
  return succeeded(FSM_WriteFile(*file, bytes_at(buffer, length))) ? length : 0;
}

int32_t yrn_lseek(FsmFileHandle* file, int32_t offset, int32_t whence) {
  return yrn_fseek(file, offset, whence) == 0 ? yrn_ftell(file) : -1;
}

int32_t yrn_tell(FsmFileHandle* file) { return yrn_ftell(file); }

int32_t yrn_ftruncate(FsmFileHandle* file, uint32_t size) { return yrn_fchsize(file, size); }

void* yrn_getrealhandle(FsmFileHandle* file) {
  void* host_object = nullptr;
  if (layer_ready() && file != nullptr) FSM_GetRealHandle(*file, host_object);
  return host_object;
}

FsmMapHandle* yrn_mmap(void* /*address*/, uint32_t length, int32_t protection, int32_t flags,
                       uint32_t offset, FsmFileHandle* file) {
  FsmMapPtr map;
  if (may_proceed(file)) {
    succeeded(FSM_Map(FSM_GetMapOps(), *file, length, offset, {protection, flags}, map));
  }
  return map.release();
}

void* yrn_mapaddr(FsmMapHandle* map) {
  return layer_ready() && map != nullptr ? FSM_GetMapAddr(*map) : nullptr;
}

int32_t yrn_msync(FsmMapHandle* map, uint32_t length, int32_t flags) {
  return may_proceed(map) ? zero_or_minus_one(FSM_SyncMap(*map, length, flags)) : -1;
}

int32_t yrn_munmap(FsmMapHandle* map, uint32_t /*length*/) {
  FsmMapPtr owned(map);
  return may_proceed(map) ? zero_or_minus_one(FSM_Unmap(std::move(owned))) : -1;
}

}  // namespace yrn
