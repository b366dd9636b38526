#include "files/open.h"

#include <string_view>
#include <utility>

#include "files/blocks.h"
#include "files/directories.h"
#include "files/keys/key_tools.h"
#include "files/keys/reencryption.h"
#include "files/log.h"
#include "files/results.h"
#include "files/secure_folders.h"
#include "files/tail.h"
#include "files/watchlog/settings.h"

namespace yrn {
namespace {

// `why` tells a new file from a converted one in the log.
int32_t give_new_key(FsmFileContext& context, FsmFolderType type, const FsmKeyParam& param,
                     const char* why) {
  if (param.flag == kFsmLayerKey) {
    FSM_DEBUG("FSM_Tool_ParseFile => [START] %sapply key: dirtype<%d>", why,
              static_cast<int32_t>(type));
    if (const int32_t error = FSM_Tool_ApplyKey(type, context.key)) return error;
  } else {
    context.key = callers_key(param.key);
  }
  FSM_DEBUG("FSM_Tool_ParseFile => [END] %sapply key cycle<%d>", why,
            static_cast<int32_t>(context.key.cycle));
  return kFsmOk;
}

int32_t give_stored_key(FsmFileContext& context, const FsmFileTail& tail,
                        const FsmKeyParam& param) {
  if (param.flag == kFsmLayerKey) {
    if (const int32_t error = FSM_Tool_FileAchieveKey(tail.identity, context)) {
      DIAG_ERR("FSM_Tool_ParseFile => FSM_Tool_FileAchieveKey ERROR key cycle<%d>",
               static_cast<int32_t>(tail.identity.cycle));
      return error;
    }
  } else {
    context.key = callers_key(param.key);
  }
  FSM_DEBUG("FSM_Tool_ParseFile => [END] hastail achieve key cycle<%d>",
            static_cast<int32_t>(context.key.cycle));
  return check_key(tail, context.key.key);
}

// A host failure must not pass for an empty file, which would be written over.
int32_t FSM_Tool_FileHasData(FsmFileHandle& file, bool& has_data) {
  uint32_t size = 0;
  const int32_t result = file.ops.get_size(file.host, size);
  has_data = size != 0;
  return result;
}

// Tells a new file, a stored one and a plain one apart, and fills the context.
int32_t FSM_Tool_ParseFile(FsmFileHandle& file, FsmFolderType type, const FsmKeyParam& param) {
  FsmFileContext& context = file.context;
  bool has_data = false;
  if (const int32_t error = FSM_Tool_FileHasData(file, has_data)) return error;
  if (!has_data) return give_new_key(context, type, param, "");

  FsmFileTail tail;
  uint32_t ciphertext_end = 0;
  const int32_t found = FSM_Tool_ParseFileTail(file, tail, ciphertext_end);
  if (found == kFsmNoTail) {
    if (const int32_t error = give_new_key(context, type, param, "notail ")) return error;
    return FSM_Tool_EncryptPlainFile(file);
  }
  if (found != kFsmOk) {
    DIAG_ERR("FSM_Tool_ParseFile => [ERROR] parse file tail[%d]", found);
    return found;
  }

  if (const int32_t error = give_stored_key(context, tail, param)) return error;
  if (tail.plaintext_length > ciphertext_end) return kFsmInconsistent;
  context.plaintext_length = tail.plaintext_length;
  context.ciphertext_end = ciphertext_end;
  return kFsmOk;
}

int32_t FSM_Tool_OpenEncFile(const FsmFileOps& ops, const FsmHostPath& host, FsmOpenMode mode,
                             const FsmKeyParam& param, FsmFilePtr& file) {
  ops.trans_mode(mode);
  if (const int32_t error = FSM_Tool_CreateFileHandle(ops, host.path, mode, file)) return error;
  file->context.encrypted = true;
  if (ops.is_append_mode(mode)) {
    if (const int32_t error = ops.trans_append(host.path.c_str(), mode, file->host)) return error;
  }
  return FSM_Tool_ParseFile(*file, host.type, param);
}

// Takes the position and the size of a plain file from the host.
int32_t FSM_Tool_RestorePoint(FsmFileHandle& file) {
  FsmFileContext& context = file.context;
  if (const int32_t error = file.ops.tell(file.host, context.position)) return error;
  if (const int32_t error = find_host_end(file, context.ciphertext_end)) return error;
  context.plaintext_length = context.ciphertext_end;
  FSM_DEBUG("FSM_Tool_RestorePoint => filepoint: iterator<%u>, realend<%u>, endpos<%u>",
            context.position, context.plaintext_length, context.ciphertext_end);
  return file.ops.seek(file.host, SEEK_SET, static_cast<int32_t>(context.position));
}

// The watch log's files are encrypted wherever they lie, and keep their names.
int32_t locate(const char* path, FsmHostPath& host, FsmKeyParam& param) {
  if (!is_watch_log_path(path)) return FSM_Tool_TreatFolderKeyInfo(path, host, param);
  host = {path, FsmFolderType::kOnline};
  return host.path.size() <= kFsmMaxPath ? kFsmOk : kFsmBadLength;
}

// Leaves the handle, if it got that far, to the caller also on failure.
int32_t open_file(const FsmFileOps& ops, const char* path, const FsmOpenMode& mode,
                  FsmFilePtr& file) {
  FsmHostPath host;
  FsmKeyParam param;
  if (const int32_t error = locate(path, host, param)) return error;
  if (host.type != FsmFolderType::kUnsecured)
    return FSM_Tool_OpenEncFile(ops, host, mode, param, file);
  if (const int32_t error = FSM_Tool_CreateFileHandle(ops, host.path, mode, file)) return error;
  return FSM_Tool_RestorePoint(*file);
}

bool is_from_key_service(const FsmUserKey& key) {
  return key.cycle != kFsmNoIdentity || key.index != kFsmNoIdentity || key.center != kFsmNoIdentity;
}

int32_t finish_modified(FsmFileHandle& file) {
  if (const int32_t error = check_own_tail(file)) return error;
  const int32_t rekeyed =
      is_from_key_service(file.context.key) ? FSM_Tool_UpdateCiphertext(file) : kFsmOk;
  const int32_t written = write_tail(file);
  return rekeyed != kFsmOk ? rekeyed : written;
}

}  // namespace

int32_t FSM_OpenFile(const FsmFileOps& ops, const char* path, const FsmOpenMode& mode,
                     FsmFilePtr& file) {
  FSM_DEBUG("FSM_OpenFile => [START]");
  FsmFilePtr opened;
  const int32_t result = open_file(ops, path, mode, opened);
  if (result == kFsmOk) {
    opened->context.append = ops.is_append_mode(mode);
    file = std::move(opened);
    FSM_DEBUG("FSM_OpenFile => [END]");
    return kFsmOk;
  }
  if (opened) {
    opened.reset();
    if (ops.is_create_mode(mode)) FSM_Remove(FSM_GetLibcPathOps(), path);
  }
  DIAG_ERR("FSM_OpenFile => [ERROR] fname<%s> handle<%p> err<%d>", path, static_cast<void*>(&file),
           result);
  return result;
}

int32_t FSM_CloseFile(FsmFilePtr file) {
  int32_t result = FSM_Tool_FileHandleIsValid(*file);
  if (result == kFsmOk && file->context.encrypted && file->context.modified) {
    result = finish_modified(*file);
  }
  const int32_t closed = FSM_Tool_DestroyFileHandle(std::move(file));
  return result != kFsmOk ? result : closed;
}

}  // namespace yrn
