#include "files/handle.h"

#include <openssl/crypto.h>

#include <utility>

#include "files/log.h"
#include "files/results.h"

namespace yrn {

FsmFileHandle::~FsmFileHandle() {
  ops.close(host);
  OPENSSL_cleanse(&context, sizeof context);
  *link = nullptr;
}

int32_t FSM_Tool_CreateFileHandle(const FsmFileOps& ops, const std::string& host_path,
                                  const FsmOpenMode& mode, FsmFilePtr& file) {
  auto opened = std::make_unique<FsmFileHandle>(ops);
  opened->host_path = host_path;
  opened->mode = mode;
  const int32_t result = ops.open(host_path.c_str(), mode, opened->host);
  if (result == kFsmOk) file = std::move(opened);
  return result;
}

int32_t FSM_Tool_DestroyFileHandle(FsmFilePtr file) { return file->ops.close(file->host); }

int32_t FSM_Tool_FileHandleIsValid(const FsmFileHandle& file) {
  const FsmFileContext& context = file.context;
  if (context.position <= context.plaintext_length) return kFsmOk;
  DIAG_ERR("FSM_Tool_FileHandleIsValid => compare tail: iterator<%u> > realend<%u>",
           context.position, context.plaintext_length);
  return kFsmBadPosition;
}

}  // namespace yrn
