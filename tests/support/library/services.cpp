#include "support/library/services.h"

#include "host/immortal.h"
#include "os/kernel/product.h"

namespace yrn::test {

bool start_services(std::vector<ServiceTask> tasks) {
  static Immortal<std::vector<ServiceTask>> table(std::move(tasks));
  PlatformSlots& slots = platform_slots();
  slots.configure.set(install_product_hooks);
  slots.init_kernel.set(init_router_kernel);
  slots.notify_exit.set(wake_service_tasks_for_exit);
  slots.root.set([] {
    if (VOS_Start() != 0) ZANTO_SetEnvState(StartupState::kFailed);
    create_service_tasks(*table);
    run_start_chain();
    release_service_tasks();
  });
  return VOS_EnvStartup() == 0;
}

}  // namespace yrn::test
