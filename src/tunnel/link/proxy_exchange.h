// The proxy exchange of a resume, in a thread of its own. It blocks for as long as the proxy takes,
// within the limits of the proxy clients, while the CSWM task, which owns it, goes on serving the
// other connections.

#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "host/thread.h"
#include "tunnel/link/proxy/settings.h"
#include "tunnel/link/sockets.h"

namespace yrn {

class ProxyExchange {
 public:
  // Nothing when no thread can be had. `give_up` is asked in the exchange's thread.
  static std::unique_ptr<ProxyExchange> start(HostEndpoint gateway, ProxySettings settings,
                                              GiveUp give_up);

  ProxyExchange(const ProxyExchange&) = delete;
  ProxyExchange& operator=(const ProxyExchange&) = delete;
  // Asks the exchange to give up, and waits for its thread.
  ~ProxyExchange();

  // The poll is woken when this becomes true.
  bool done() const { return done_; }
  // Once done: 0 with the socket that leads to the gateway, or the tunnel error.
  int32_t finish(HostSocket& socket);

 private:
  ProxyExchange(HostEndpoint gateway, ProxySettings settings, GiveUp give_up);
  static void run(void* exchange);

  const HostEndpoint gateway_;
  const ProxySettings settings_;
  const GiveUp give_up_;
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> done_{false};
  int32_t error_ = 0;
  HostSocket socket_;
  std::optional<ThreadHandle> thread_;
};

}  // namespace yrn
