/*
 * Runs blocking proxy work in a thread of its own and hands over the result through an atomic
 * flag.
 */
#include "tunnel/link/proxy_exchange.h"

#include "tunnel/link/wake.h"

namespace yrn {

std::unique_ptr<ProxyExchange> ProxyExchange::start(Work work, GiveUp give_up) {
  constexpr size_t kDefaultStack = 0;
  std::unique_ptr<ProxyExchange> exchange(new ProxyExchange(std::move(work), std::move(give_up)));
  exchange->thread_ = start_thread("yrn-proxy", kDefaultStack, run, exchange.get());
  if (!exchange->thread_) return nullptr;
  return exchange;
}

ProxyExchange::~ProxyExchange() {
  abandoned_ = true;
  if (thread_) join_thread(*thread_);
}

void ProxyExchange::run(void* argument) {
  ProxyExchange& exchange = *static_cast<ProxyExchange*>(argument);
  const GiveUp give_up = [&exchange] { return exchange.abandoned_ || exchange.give_up_(); };
  exchange.result_ = exchange.work_(give_up);
  // Set after `result_`, so that whoever sees it finds the result complete, and before the wake,
  // so that the woken poll sees it.
  exchange.done_ = true;
  wake_poll_if_asleep();
}

}  // namespace yrn
