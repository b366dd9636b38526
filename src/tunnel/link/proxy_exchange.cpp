#include "tunnel/link/proxy_exchange.h"

#include <utility>

#include "tunnel/link/proxy/dispatch.h"
#include "tunnel/link/wake.h"

namespace yrn {

ProxyExchange::ProxyExchange(HostEndpoint gateway, ProxySettings settings, GiveUp give_up)
    : gateway_(gateway), settings_(std::move(settings)), give_up_(std::move(give_up)) {}

std::unique_ptr<ProxyExchange> ProxyExchange::start(HostEndpoint gateway, ProxySettings settings,
                                                    GiveUp give_up) {
  constexpr size_t kDefaultStack = 0;
  std::unique_ptr<ProxyExchange> exchange(
      new ProxyExchange(gateway, std::move(settings), std::move(give_up)));
  exchange->thread_ = start_thread("yrn-proxy", kDefaultStack, run, exchange.get());
  if (!exchange->thread_) return nullptr;
  return exchange;
}

ProxyExchange::~ProxyExchange() {
  abandoned_ = true;
  if (thread_) join_thread(*thread_);
}

int32_t ProxyExchange::finish(HostSocket& socket) {
  socket = std::move(socket_);
  return error_;
}

void ProxyExchange::run(void* argument) {
  ProxyExchange& exchange = *static_cast<ProxyExchange*>(argument);
  exchange.error_ =
      CSWM_ConnectWithProxy(exchange.socket_, exchange.gateway_, exchange.settings_,
                            [&exchange] { return exchange.abandoned_ || exchange.give_up_(); });
  exchange.done_ = true;
  wake_poll_if_asleep();
}

}  // namespace yrn
