// From host paths and stored names back to those that the application knows.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/keys/user_key.h"
#include "files/secure_folders.h"
#include "files/tables/dir_ops.h"

namespace yrn {

// Undoes FSM_Tool_TreatFolderEnc. Fails as FSM_Tool_DecFolder does.
int32_t FSM_Tool_GetPlainPath(const char* host_path, std::string& plain);

// Deciphers a relative path under any key. After a failure the output holds the names before it.
int32_t FSM_Tool_DecPath(std::string_view stored, std::string& plain, const FsmUserKey& record);

// The next entry under its plain name. A name that cannot be an enciphered one comes as it is
// stored. One that could be, but does not decode, fails this read only.
int32_t FSM_ReadDir(const FsmDirOps& ops, FsmDirHandle& directory, FsmDirEntry& entry);
// Likewise under any key.
int32_t FSM_Tool_ReadDecDir(const FsmDirOps& ops, FsmDirHandle& handle, FsmDirEntry& entry,
                            const FsmUserKey& record);

FsmFolderType FSM_Tool_GetFolderType(std::string_view path);

}  // namespace yrn
