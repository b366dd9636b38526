// One kind of connection for the library's sockets and the kernel's, so that the same code
// measures both. Every call blocks, and throws when it fails.

#pragma once

#include <functional>
#include <memory>
#include <span>

#include "support/network.h"
#include "support/wire.h"

namespace yrn::test {

class Connection {
 public:
  virtual ~Connection() = default;

  void send(View bytes);
  // Fills the buffer, or gives false at the end of the stream.
  bool receive(std::span<uint8_t> buffer);

  void send_payload(size_t count);
  void receive_payload(size_t count);

 private:
  virtual size_t send_some(View bytes) = 0;
  virtual size_t receive_some(std::span<uint8_t> buffer) = 0;
};

using ConnectionPtr = std::unique_ptr<Connection>;

// Connects to a port of the private host.
using Dialer = std::function<ConnectionPtr(uint16_t port)>;

// `type` is YRN_SOCK_STREAM or YRN_SOCK_DGRAM.
Dialer library_dialer(int32_t type);
Dialer kernel_dialer(const NetworkNamespace& network);

// The kernel's TCP without window scaling, as the library's has none: at most 64 KB are then in
// flight either way, and a lone stream's rate says how soon each side turns its window around
// rather than how large a window it may keep. The dialer alone may connect in `network` meanwhile.
Dialer kernel_dialer_without_window_scaling(const NetworkNamespace& network);

ConnectionPtr kernel_connection(Fd socket);

}  // namespace yrn::test
