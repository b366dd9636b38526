#include "startup/slots.h"

#include "os/environment.h"
#include "os/kernel/product.h"
#include "os/kernel/service_tasks.h"
#include "startup/task_tree.h"

namespace yrn {
namespace {

void wake_tasks_for_exit() { wake_service_tasks_for_exit(); }

void fill_platform_slots() {
  PlatformSlots& slots = platform_slots();
  slots.configure.set(install_product_hooks);
  slots.init_kernel.set(init_router_kernel);
  slots.root.set(ZANTO_Root);
  slots.notify_exit.set(wake_tasks_for_exit);
  slots.free_common_resources.set(ZEP_FreeCommonResource);
}

}  // namespace

void fill_slots() { fill_platform_slots(); }

}  // namespace yrn
