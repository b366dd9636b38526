// Lets a thread put off the wake-ups that it gives while it holds a lock. Woken at once, the other
// thread would only run into that lock and go back to sleep.

#pragma once

namespace yrn {

// The system call that ends another thread's sleep. It must do no harm when it comes late.
struct Wake {
  void (*call)(const void* target);
  const void* target = nullptr;
};

// Makes the call now or, if this thread holds its wake-ups, when it releases them.
void give_wake(Wake wake);

// They do not nest. In between, the thread must not wait for one that it has woken.
void hold_wakes();
void release_wakes();

}  // namespace yrn
