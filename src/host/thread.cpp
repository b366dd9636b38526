#include "host/thread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>

namespace yrn {
namespace {

constexpr size_t kMinimumStackSize = size_t{1} << 20;

struct Launch {
  ThreadBody body;
  void* argument;
  std::array<char, 16> name{};
};

void* run_thread(void* argument) {
  const Launch launch = *std::unique_ptr<Launch>(static_cast<Launch*>(argument));
  pthread_setname_np(pthread_self(), launch.name.data());
  launch.body(launch.argument);
  return nullptr;
}

// A fault must still reach the application's crash handler.
sigset_t asynchronous_signals() {
  sigset_t signals;
  sigfillset(&signals);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) {
    sigdelset(&signals, fault);
  }
  return signals;
}

// A new thread inherits the signal mask of its creator.
bool create_with_signals_blocked(pthread_t& thread, const pthread_attr_t& attributes,
                                 Launch* launch) {
  const sigset_t blocked = asynchronous_signals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  const bool created = pthread_create(&thread, &attributes, run_thread, launch) == 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return created;
}

}  // namespace

std::optional<ThreadHandle> start_thread(const char* name, size_t stack_size, ThreadBody body,
                                         void* argument) {
  auto* launch = new (std::nothrow) Launch{body, argument};
  if (!launch) return std::nullopt;
  std::snprintf(launch->name.data(), launch->name.size(), "%s", name);

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  size_t host_default = 0;
  pthread_attr_getstacksize(&attributes, &host_default);
  pthread_attr_setstacksize(&attributes, std::max({stack_size, host_default, kMinimumStackSize}));

  pthread_t thread;
  const bool created = create_with_signals_blocked(thread, attributes, launch);
  pthread_attr_destroy(&attributes);
  if (created) return static_cast<ThreadHandle>(thread);
  delete launch;
  return std::nullopt;
}

void join_thread(ThreadHandle thread) { pthread_join(static_cast<pthread_t>(thread), nullptr); }

void detach_thread(ThreadHandle thread) { pthread_detach(static_cast<pthread_t>(thread)); }

uint32_t host_thread_id() { return static_cast<uint32_t>(gettid()); }

void yield_thread() { sched_yield(); }

}  // namespace yrn
