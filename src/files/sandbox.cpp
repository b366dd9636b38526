#include "files/sandbox.h"

#include <cerrno>

#include "files/log.h"
#include "files/state.h"
#include "files/tables/path_ops.h"
#include "host/native_path.h"

namespace yrn {
namespace {

bool exists(const std::string& path) { return host::native::status_of(path.c_str()).has_value(); }

bool FSM_Tool_CreateSandboxDir(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return true;
  const std::string parent = path.substr(0, slash);
  if (!exists(parent)) {
    DIAG_ERR("FSM_Tool_CreateSandboxDir => orignal dir:[%s] is not exsit!", parent.c_str());
    return false;
  }
  const std::string mirror = sandbox_prefix() + parent;
  if (exists(mirror)) return true;
  FSM_Tool_CreateSandboxDir(parent);
  if (host::native::make_directory(mirror.c_str())) return true;
  DIAG_ERR("FSM_Tool_CreateSandboxDir => create dir:[%s] errno:[%d]", mirror.c_str(), errno);
  return false;
}

}  // namespace

std::string sandbox_prefix() {
  const std::string name = LockedFsmState()->sandbox_name;
  return name.empty() ? name : std::string(kFsmSandboxRoot) + '/' + name;
}

bool FSM_Tool_UpdateSandbox(const std::string& path) {
  if (!FSM_Tool_CreateSandboxDir(path)) {
    DIAG_ERR("FSM_Tool_UpdateSandbox => can't create parent dir:[%s].", path.c_str());
    return false;
  }
  FsmStat status;
  if (FSM_Tool_LibcStat(path.c_str(), status) == 0) return true;
  DIAG_ERR("FSM_Tool_UpdateSandbox => can't stat file:[%s], errno:%d", path.c_str(), errno);
  return false;
}

}  // namespace yrn
