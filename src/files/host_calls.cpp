#include "files/host_calls.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host/file.h"
#include "host/native_path.h"
#include "log/log.h"

namespace yrn {
namespace {

constexpr size_t kCopyPiece = 1024;

// Asked first, because opening the target empties it.
bool can_copy(const char* source, const char* target) {
  const auto status = host::native::status_of(source);
  const bool is_directory = status && host::native::is_directory_mode(status->mode);
  return !is_directory && !host::native::is_same_file(source, target);
}

bool copy_bytes(const host::Stream& from, const host::Stream& to) {
  std::array<uint8_t, kCopyPiece> piece;
  while (const size_t count = std::fread(piece.data(), 1, piece.size(), from.get())) {
    if (std::fwrite(piece.data(), 1, count, to.get()) != count) return false;
  }
  return std::ferror(from.get()) == 0;
}

}  // namespace

bool FSM_Tool_LibcCopyFile(const char* source, const char* target) {
  if (!can_copy(source, target)) {
    DIAG_ERR("FSM_Tool_LibcCopyFile ==> cannot copy %s to %s!", source, target);
    return false;
  }
  const host::Stream from(std::fopen(source, "rbe"));
  if (!from) {
    DIAG_ERR("FSM_Tool_LibcCopyFile ==> failed to open src file:%s errno:%d!", source, errno);
    return false;
  }
  host::Stream to(std::fopen(target, "wbe"));
  if (!to) {
    DIAG_ERR("FSM_Tool_LibcCopyFile ==> failed to open dest file:%s errno:%d!", target, errno);
    return false;
  }
  if (copy_bytes(from, to) && std::fclose(to.release()) == 0) return true;
  DIAG_ERR("FSM_Tool_LibcCopyFile ==> failed to copy to dest file:%s errno:%d!", target, errno);
  return false;
}

bool FSM_Tool_LibcAccess(const char* path) {
  if (host::native::is_accessible(path, host::native::kExists)) return true;
  DIAG_ERR("FSM_Tool_LibcAccess ==> call access err path:<%s>, errno:<%d>", path, errno);
  return false;
}

bool FSM_Tool_LibcRename(const char* old_path, const char* new_path) {
  if (host::native::rename(old_path, new_path)) return true;
  DIAG_ERR("FSM_Tool_LibcRename ==> call rename err oldpath:<%s>, newpath:<%s>, errno = %d",
           old_path, new_path, errno);
  return false;
}

bool FSM_Tool_LibcFreeDirent(dirent** names, int32_t count) {
  if (names == nullptr) {
    DIAG_ERR("FSM_Tool_LibcFreeDirent ==> ppstNameList is NULL!");
    return false;
  }
  if (count < 0) {
    DIAG_ERR("FSM_Tool_LibcFreeDirent ==> iNum err %d!", count);
    return false;
  }
  while (count > 0) std::free(names[--count]);
  std::free(names);
  return true;
}

}  // namespace yrn
