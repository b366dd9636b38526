// The file calls of the encrypted-file layer. They take plain paths and deal in plaintext; what
// lies below the work path (see settings.h) is stored with enciphered names and content.
//
// A call blocks on the host's file system and, in online mode, on the gateway's key service. One
// that fails leaves its reason (results.h) for yrn_errno: kFsmNotInitialised before the layer is
// started, kFsmBadArgument for a null pointer. A handle belongs to one thread at a time. Two
// handles may write one encrypted file, but once one has changed its length or key, the other's
// writes and size changes, and its close after a change of its own, give kFsmInconsistent and
// leave the file as they find it. No file can be longer than 2 GB.

#pragma once

#include <cstdint>

#include "files/results.h"
#include "files/tables/dir_ops.h"
#include "files/tables/path_ops.h"

namespace yrn {

struct FsmFileHandle;
struct FsmMapHandle;

// The reason for the last failure in any thread.
int32_t yrn_errno();

// Streams

// The modes of fopen, in at most 13 characters; an added 'n' keeps the open out of the watch log.
// A plain file that is found in a secure folder is enciphered now. Gives null on failure, and
// leaves no reason for a bad argument or a layer that is not started.
FsmFileHandle* yrn_fopen(const char* path, const char* mode);
// 0 or -1. The handle is gone either way.
int32_t yrn_fclose(FsmFileHandle* file);
// The number of items, of which the last may be partial. A write stores all or gives 0: a failed
// one leaves an encrypted file as it was, while a plain file may keep the first part of the data,
// and its size, the end that a seek finds and what a read gives then include that part.
uint32_t yrn_fread(void* buffer, uint32_t item_size, uint32_t count, FsmFileHandle* file);
uint32_t yrn_fwrite(const void* buffer, uint32_t item_size, uint32_t count, FsmFileHandle* file);
// Reads through the next newline, but at most size - 1 bytes, adds a zero and gives their number.
uint32_t yrn_readline(char* buffer, uint32_t size, FsmFileHandle* file);
// 0 or -1. A target outside the file goes to its end.
int32_t yrn_fseek(FsmFileHandle* file, int32_t offset, int32_t whence);
// The position; 0 on failure, and -1 when the layer is not started.
int32_t yrn_ftell(FsmFileHandle* file);
// 0 or -1. A file grows by zeros.
int32_t yrn_fchsize(FsmFileHandle* file, uint32_t size);
// 0 or the reason.
int32_t yrn_fgetsize(FsmFileHandle* file, uint32_t* size);
// The plaintext size, or -1.
int32_t yrn_getfilesize(const char* path);
// Gives the file these bytes and no others, making it if need be. Until all of them are on the
// disk, a file that was there keeps what it held. 0 or -1.
int32_t yrn_freplace(const char* path, const void* buffer, uint32_t length);

// Descriptors: the same, in the manner of open() and its kin.

// Added to the mode of yrn_open, keeps the open out of the watch log.
inline constexpr uint32_t kFsmNoWatchRecord = 0x1000;

FsmFileHandle* yrn_open(const char* path, int32_t flags, uint32_t mode);
int32_t yrn_fdclose(FsmFileHandle* file);
// The number of bytes; 0 on failure.
uint32_t yrn_read(FsmFileHandle* file, void* buffer, uint32_t length);
uint32_t yrn_write(FsmFileHandle* file, const void* buffer, uint32_t length);
// The new position, or -1.
int32_t yrn_lseek(FsmFileHandle* file, int32_t offset, int32_t whence);
int32_t yrn_tell(FsmFileHandle* file);
int32_t yrn_ftruncate(FsmFileHandle* file, uint32_t size);
// The address of the host's descriptor (of a stream: its FILE), or null without a reason.
void* yrn_getrealhandle(FsmFileHandle* file);

// Mappings, with the protection and flags of mmap() and msync(). The file must stay open: after
// its close, yrn_msync and yrn_munmap give -1 with kFsmBadArgument, and the latter still releases
// the mapping.

// Any offset will do. An encrypted file is mapped from there to its end, whatever the length, as a
// deciphered copy: only yrn_msync writes it back, over anything written there in the meantime.
FsmMapHandle* yrn_mmap(void* address, uint32_t length, int32_t protection, int32_t flags,
                       uint32_t offset, FsmFileHandle* file);
// Where the byte at the mapping's offset is, or null without a reason.
void* yrn_mapaddr(FsmMapHandle* map);
// 0 or -1.
int32_t yrn_msync(FsmMapHandle* map, uint32_t length, int32_t flags);
int32_t yrn_munmap(FsmMapHandle* map, uint32_t length);

// Paths. These give 0 or -1.

// A directory that exists counts as made. The second makes every missing level.
int32_t yrn_mkdir(const char* path);
int32_t yrn_mkdirs(const char* path);
// Never replaces what is at the new path.
int32_t yrn_rename(const char* old_path, const char* new_path);
int32_t yrn_remove(const char* path);
// Removes a directory and all in it, up to 50 directories.
int32_t yrn_rmdir(const char* path);
// 0 exists, 2 writable, 4 readable, 6 both.
int32_t yrn_access(const char* path, uint32_t mode);
// The size is that of yrn_getfilesize. A null argument leaves no reason.
int32_t yrn_stat(const char* path, FsmStat* status);

// Listings

FsmDirHandle* yrn_opendir(const char* path);
// The next entry under its plain name, valid until the thread's next call. Null on failure and
// after the last entry, when the reason is kFsmEnd.
const FsmDirEntry* yrn_readdir(FsmDirHandle* directory);
int32_t yrn_closedir(FsmDirHandle* directory);

}  // namespace yrn
