/*
 * Makes an empty file at a joined path, and appends bytes to a file that the caller names, turning
 * a failed file-system step into a log line and VOS_ERR. The two calls share no state: the joined
 * path is not kept, so a writer passes the full name itself.
 */
#include "tunnel/crypto/debug_files.h"

#include <string>

#include "log/log.h"
#include "os/error.h"
#include "os/files.h"
#include "os/host_services.h"

namespace yrn {
namespace {

constexpr size_t kPathLimit = 512;

uint32_t complain(const char* step) {
  OSAL_ConsolePrintf("%s g_pcDebugLogFileName failed\n", step);
  return VOS_ERR;
}

}  // namespace

uint32_t CMTM_API_CreateFile(const char* directory, const char* name) {
  // A null argument gives an empty path, so one test refuses both that and a path that is too
  // long. The joining slash counts: directory and name have at most 510 characters between them.
  const std::string path =
      directory != nullptr && name != nullptr ? std::string{directory} + '/' + name : "";
  if (path.empty() || path.size() >= kPathLimit) {
    CMTM_ERR("Parameter is null for create file!");
    return VOS_ERR;
  }
  if (VOS_FileAccess(directory) != 0 && VOS_CreateDirPath(directory) != 0) {
    CMTM_ERR("Create dir file Path failed!");
    return VOS_ERR;
  }
  const bool existed = VOS_FileAccess(path.c_str()) == 0;
  if (existed && VOS_DeleteFile(path.c_str()) != 0) {
    CMTM_ERR("Delete file failed!");
    return VOS_ERR;
  }
  if (VOS_CreateFile(path.c_str()) != 0) {
    CMTM_ERR("Create %sfile failed!", existed ? "a new " : "");
    return VOS_ERR;
  }
  LOG_WITH_ID(sdk_log_id(LogModule::kCmtm, LogLevel::kNotice), LogLevel::kErr,
              "Safely created a new file ok!");
  return VOS_OK;
}

uint32_t CMTM_WriteDebugLogFile(const char* name, ByteView data) {
  if (name == nullptr || data.empty()) return VOS_ERR;
  FileHandle file;
  uint32_t old_position = 0;
  if (VOS_OpenFile(name, file) != 0) return complain("open file");
  if (VOS_SeekFile(file, SeekOrigin::kEnd, 0, old_position) != 0) return complain("seek file");
  if (VOS_WriteFile(file, data) != 0) return complain("write info to");
  // A failed close is reported like a failed write, although the bytes were already handed over.
  return VOS_CloseFile(file) == 0 ? VOS_OK : complain("close file");
}

}  // namespace yrn
