#include "host/shared_library.h"

#include <dlfcn.h>

#include "host/owned.h"

namespace yrn::host {

void* symbol_beside(const void* inside, const char* name) {
  Dl_info found{};
  if (::dladdr(inside, &found) == 0) return nullptr;
  const Owned<void, ::dlclose> library(::dlopen(found.dli_fname, RTLD_LAZY | RTLD_NOLOAD));
  return library ? ::dlsym(library.get(), name) : nullptr;
}

void* symbol_of_process(const char* name) { return ::dlsym(RTLD_DEFAULT, name); }

bool in_same_library(const void* one, const void* other) {
  Dl_info first{};
  Dl_info second{};
  return ::dladdr(one, &first) != 0 && ::dladdr(other, &second) != 0 &&
         first.dli_fbase == second.dli_fbase;
}

}  // namespace yrn::host
