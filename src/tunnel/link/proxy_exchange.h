// The proxy exchange of a resume, in a thread of its own. It blocks for as long as the proxy takes,
// within the limits of the proxy clients, while the CSWM task, which owns it, goes on serving the
// other connections.

#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "host/thread.h"
#include "tunnel/link/proxy/socks5.h"
#include "tunnel/link/sockets.h"

namespace yrn {

// What an exchange leaves for the connection.
struct ProxiedConnection {
  int32_t error = 0;  // or the tunnel error, and nothing else is set
  HostSocket socket;  // that leads to the gateway, or that the relay serves
  std::optional<Socks5Association> association;  // of the UDP channel
};

class ProxyExchange {
 public:
  using Work = std::function<ProxiedConnection(const GiveUp& give_up)>;

  // Nothing when no thread can be had. `give_up` is asked in the exchange's thread.
  static std::unique_ptr<ProxyExchange> start(Work work, GiveUp give_up);

  ProxyExchange(const ProxyExchange&) = delete;
  ProxyExchange& operator=(const ProxyExchange&) = delete;
  // Asks the exchange to give up, and waits for its thread.
  ~ProxyExchange();

  // The poll is woken when this becomes true.
  bool done() const { return done_; }
  // Once done.
  ProxiedConnection finish() { return std::move(result_); }

 private:
  ProxyExchange(Work work, GiveUp give_up) : work_(std::move(work)), give_up_(std::move(give_up)) {}
  static void run(void* exchange);

  const Work work_;
  const GiveUp give_up_;
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> done_{false};
  ProxiedConnection result_;
  std::optional<ThreadHandle> thread_;
};

}  // namespace yrn
