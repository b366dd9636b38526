#include "host/condition.h"

#include "host/parker.h"

namespace yrn {

void Condition::wait_until(std::unique_lock<std::mutex>& lock, Deadline deadline) {
  Waiter self{Parker::of_this_thread(), first_};
  first_ = &self;

  lock.unlock();
  self.parker.park_until(deadline);
  lock.lock();

  Waiter** link = &first_;
  while (*link != &self) link = &(*link)->next;
  *link = self.next;
}

void Condition::notify_all() {
  for (Waiter* waiter = first_; waiter; waiter = waiter->next) waiter->parker.unpark();
}

void Condition::unlock_and_notify_all(std::unique_lock<std::mutex>& lock) {
  // There is usually one waiter. Any others are woken under the lock, which keeps the list valid.
  const Parker* sleeper = nullptr;
  for (Waiter* waiter = first_; waiter; waiter = waiter->next) {
    if (!waiter->parker.signal()) continue;
    if (sleeper) Parker::wake(sleeper);
    sleeper = &waiter->parker;
  }
  lock.unlock();
  if (sleeper) Parker::wake(sleeper);
}

}  // namespace yrn
