// The host's threads. They are never killed: they are asked to end.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace yrn {

// Names a thread until it has been joined or detached. Exactly one of the two must happen.
enum class ThreadHandle : uintptr_t {};

using ThreadBody = void (*)(void* argument);

// Starts a thread with every asynchronous signal blocked, since those belong to the application.
// The stack has at least 1 MB, which TLS, the resolver and the application's callbacks need.
// Debuggers show the first 15 characters of the name.
std::optional<ThreadHandle> start_thread(const char* name, size_t stack_size, ThreadBody body,
                                         void* argument);

void join_thread(ThreadHandle thread);
void detach_thread(ThreadHandle thread);

// The calling thread's number, as debuggers show it.
uint32_t host_thread_id();

// Lets other threads that are ready run first.
void yield_thread();

}  // namespace yrn
