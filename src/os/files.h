// Files and directories. Both '/' and '\' separate the components of a path. The calls give 0, or
// one of the numbers below, which they also report; a null path gives kFileBadArgument.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "host/file.h"

namespace yrn {

inline constexpr uint32_t kFileBadArgument = 0x20001A00;
inline constexpr uint32_t kFileMakeDirFailed = 0x20001A04;
inline constexpr uint32_t kFileCreateFailed = 0x20001A05;
inline constexpr uint32_t kFileChangeDirFailed = 0x20001A06;
inline constexpr uint32_t kFileOpenFailed = 0x20001A07;
inline constexpr uint32_t kFileReadFailed = 0x20001A08;
inline constexpr uint32_t kFileWriteFailed = 0x20001A09;
inline constexpr uint32_t kFileCloseFailed = 0x20001A0A;
inline constexpr uint32_t kFileDeleteFailed = 0x20001A0C;
inline constexpr uint32_t kFileRemoveDirFailed = 0x20001A0D;
inline constexpr uint32_t kFileTellFailed = 0x20001A0E;
inline constexpr uint32_t kFileSeekFailed = 0x20001A0F;
inline constexpr uint32_t kFileRenameFailed = 0x20001A10;
inline constexpr uint32_t kFileCopyOpenFailed = 0x20001A11;
inline constexpr uint32_t kFileCopyWriteFailed = 0x20001A12;
inline constexpr uint32_t kFileCopyReadFailed = 0x20001A13;
inline constexpr uint32_t kFileCopyCloseFailed = 0x20001A14;

// An open file, closed with its owner. Calls on an empty one give kFileBadArgument.
using FileHandle = host::Stream;

enum class SeekOrigin : uint32_t { kStart = 0, kCurrent = 1, kEnd = 2 };

// 0 when the path exists, 1 when it does not.
uint32_t VOS_FileAccess(const char* path);

uint32_t VOS_MakeDir(const char* path);
// Makes every missing directory of a path of 1 to 255 characters: 0 when the path is a directory
// afterwards, else 1.
uint32_t VOS_CreateDirPath(const char* path);
// The same for a setting, which wants to know how the directory came to be there.
enum class DirectoryState { kExisted, kCreated, kUnusable };
DirectoryState ensure_directory(const char* path);

uint32_t VOS_ChangeDir(const char* path);
// Removes an empty directory.
uint32_t VOS_RemoveDir(const char* path);

// Leaves an empty file, whether or not there was one. The library's own files (logs, captures)
// may name the hosts that the tunnel reaches, so only their owner reads them.
uint32_t VOS_CreateFile(const char* name, FileReaders readers = FileReaders::kOwnerOnly);
uint32_t VOS_DeleteFile(const char* name);
// Refuses a new name that is taken.
uint32_t VOS_RenameFile(const char* old_name, const char* new_name);
uint32_t VOS_CopyFile(const char* source, const char* destination);
// The low 32 bits of the size: 0, or 1 on any failure.
uint32_t VOS_GetFileSize(const char* name, uint32_t& size);

// Opens an existing file at its start, for reading and, where that is allowed, for writing.
uint32_t VOS_OpenFile(const char* name, FileHandle& file);
// The same for reading alone.
uint32_t open_file_for_reading(const char* name, FileHandle& file);
// At the end of the file it succeeds with a count of 0.
uint32_t VOS_ReadFile(FileHandle& file, MutableBytes buffer, uint32_t& count);
uint32_t VOS_WriteFile(FileHandle& file, ByteView data);
// Gives the position from BEFORE the move.
uint32_t VOS_SeekFile(FileHandle& file, SeekOrigin origin, int32_t offset, uint32_t& old_position);
// 0, or 1 on any failure.
uint32_t VOS_TellFile(FileHandle& file, uint32_t& position);
uint32_t VOS_CloseFile(FileHandle& file);

// The calling thread's last host error as a C error number, or kUnknownFileErrno.
inline constexpr int32_t kUnknownFileErrno = 1003;
int32_t VOS_Win32ErrToErrno();
int32_t VOS_GetFileErrno();

// 0, or kFileBadArgument for null.
uint32_t VOS_FsCheckPtr(const void* pointer);

}  // namespace yrn
