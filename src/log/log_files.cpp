#include "log/log_files.h"

#include <mutex>

#include "base/format.h"
#include "base/strings.h"
#include "host/immortal.h"
#include "log/info_center.h"
#include "os/error.h"
#include "os/files.h"
#include "os/memory/pool_ptr.h"

namespace yrn {
namespace {

constexpr uint32_t kMemFileBuffer = 0x1750001;
constexpr size_t kMegabyte = 0x100000;
constexpr size_t kMaxDirectory = 511;
constexpr uint8_t kLogFileLevel = 1;

struct FileRule {
  const char* name;
  const char* previous_name;  // null: a full file is deleted
  size_t full_size;
  size_t buffer_size;
  // What the console messages call the file, its directory and its buffer.
  const char* label;
  const char* directory_label;
  const char* buffer_label;
};

constexpr FileRule kLogFile = {.name = "a_quor_ic_log.txt",
                               .previous_name = "b_quor_ic_log.txt",
                               .full_size = kMegabyte,
                               .buffer_size = 32768,
                               .label = "g_pcLogFileNameA",
                               .directory_label = "g_acIcLogPath",
                               .buffer_label = "g_pcLoggerInfo"};

constexpr FileRule kDebugFile = {.name = "debug_quor_ic_log.txt",
                                 .previous_name = nullptr,
                                 .full_size = 2 * kMegabyte,
                                 .buffer_size = kMegabyte,
                                 .label = "g_pcDebugLogFileName",
                                 .directory_label = "g_acIcLogPath debug",
                                 .buffer_label = "g_pcDebugInfo"};

struct FileBuffer {
  const FileRule& rule;
  PoolBlock block{};
  size_t fill = 0;

  bool has_room_for(std::string_view text) const { return fill + text.size() < block.size(); }
};

struct LogFiles {
  FileBuffer log{kLogFile};
  FileBuffer debug{kDebugFile};

  std::mutex directory_mutex;  // any thread may set the directory
  std::array<char, kMaxDirectory + 1> directory{};
};
Immortal<LogFiles> g_files;

FileBuffer& buffer_for(uint8_t level) {
  return level == kDebugFileLevel ? g_files->debug : g_files->log;
}

bool check(uint32_t result, const char* action, const char* object) {
  if (result != VOS_OK) VOS_ConsolePrintf("%s %s failed\n", action, object);
  return result == VOS_OK;
}

bool exists(const std::string& path) { return VOS_FileAccess(path.c_str()) == VOS_OK; }

bool retire_file(const FileRule& rule, const std::string& directory, const std::string& path) {
  if (!rule.previous_name) return check(VOS_DeleteFile(path.c_str()), "delete file", rule.label);
  const std::string previous = directory + "/" + rule.previous_name;
  if (exists(previous) &&
      !check(VOS_DeleteFile(previous.c_str()), "delete file", "g_pcLogFileNameB")) {
    return false;
  }
  return check(VOS_RenameFile(path.c_str(), previous.c_str()), "rename file",
               "g_pcLogFileNameA to g_pcLogFileNameB");
}

// Sees to it that there is a file that is not full.
bool prepare_file(const FileRule& rule, const std::string& directory, const std::string& path) {
  if (!exists(directory) &&
      !check(VOS_CreateDirPath(directory.c_str()), "create dir", rule.directory_label)) {
    return false;
  }
  if (exists(path)) {
    uint32_t size = 0;
    if (!check(VOS_GetFileSize(path.c_str(), size), "get file size", rule.label)) return false;
    if (size < rule.full_size) return true;
    if (!retire_file(rule, directory, path)) return false;
  }
  return check(VOS_CreateFile(path.c_str()), "create file", rule.label);
}

bool append_to_file(const FileRule& rule, const std::string& path, ByteView text) {
  FileHandle file;
  const uint32_t opened = VOS_OpenFile(path.c_str(), file);
  if (opened != VOS_OK && &rule == &kLogFile) {
    VOS_ConsolePrintf("2 open file %s failed, %s\n", rule.label, path.c_str());
    return false;
  }
  uint32_t old_position = 0;
  return check(opened, "open file", rule.label) &&
         check(VOS_SeekFile(file, SeekOrigin::kEnd, 0, old_position), "seek file", rule.label) &&
         check(VOS_WriteFile(file, text), "write info to", rule.label) &&
         check(VOS_CloseFile(file), "close file", rule.label);
}

}  // namespace

bool allocate_file_buffers() {
  for (FileBuffer* buffer : {&g_files->debug, &g_files->log}) {
    buffer->block = PoolBlock(kMemFileBuffer, buffer->rule.buffer_size);
    if (!buffer->block) {
      VOS_ConsolePrintf("when start task IC_TaskEntry, %s malloc failed",
                        buffer->rule.buffer_label);
      free_file_buffers();
      return false;
    }
  }
  return true;
}

void free_file_buffers() {
  for (FileBuffer* buffer : {&g_files->debug, &g_files->log}) {
    buffer->block = {};
    buffer->fill = 0;
  }
}

void IC_AppendToFileBuffer(std::string_view text, uint8_t level) {
  FileBuffer& buffer = buffer_for(level);
  if (level != kDebugFileLevel && !buffer.has_room_for(text)) IC_WriteLogFile(level);
  if (!buffer.has_room_for(text)) return;
  std::ranges::copy(text, buffer.block.data() + buffer.fill);
  buffer.fill += text.size();
}

uint32_t IC_WriteLogFile(uint8_t level) {
  FileBuffer& buffer = buffer_for(level);
  const std::string directory = IC_GetOutputLogPath();
  const std::string path = directory + "/" + buffer.rule.name;
  if (!prepare_file(buffer.rule, directory, path) ||
      !append_to_file(buffer.rule, path, buffer.block.bytes().first(buffer.fill))) {
    return VOS_ERR;
  }
  buffer.fill = 0;
  return VOS_OK;
}

void write_file_buffers() {
  for (const uint8_t level : {kLogFileLevel, kDebugFileLevel}) {
    if (buffer_for(level).fill > 0) IC_WriteLogFile(level);
  }
}

uint32_t IC_SetOutputLogPath(const char* path) {
  if (!path) {
    VOS_ConsolePrintf("call function IC_SetOutputLogPath, param pcOutputLogPath can not NULL");
    return VOS_ERR;
  }
  if (VOS_StrLen(path) > kMaxDirectory) {
    VOS_ConsolePrintf(
        "call function IC_SetOutputLogPath, param too large for pcOutputLogPath====%s", path);
    return VOS_ERR;
  }
  const std::lock_guard lock(g_files->directory_mutex);
  VOS_StrCpy(g_files->directory.data(), path);
  return VOS_OK;
}

std::string IC_GetOutputLogPath() {
  const std::lock_guard lock(g_files->directory_mutex);
  return g_files->directory.data();
}

}  // namespace yrn
