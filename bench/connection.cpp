/*
 * Moves payload over the library's sockets or the kernel's behind one interface. A dialer opens a
 * socket, connects it and hands over an owning pointer. From then on send and receive loop over
 * send_some and receive_some, the steps in which the two kinds differ. The payload calls build on
 * those loops, and receiving checks each chunk against the bytes expected at its offset. Negative
 * results become exceptions, while a receive of zero bytes means the end of the stream.
 */
#include "connection.h"

#include <sys/socket.h>
#include <yrn/socket.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

#include "payload.h"
#include "support/gateway/gateway.h"

namespace yrn::test {
namespace {

// The result of a call that moves bytes.
size_t library_count(const char* call, int32_t result) {
  if (result < 0) throw std::runtime_error(call + (" gave " + std::to_string(result)));
  return static_cast<size_t>(result);
}

// Pass the system call's result straight in: errno must still hold that call's error.
size_t kernel_count(const char* call, ssize_t result) {
  if (result < 0) throw std::system_error(errno, std::generic_category(), call);
  return static_cast<size_t>(result);
}

class LibraryConnection : public Connection {
 public:
  explicit LibraryConnection(int32_t type) : fd_(yrn_socket(YRN_AF_INET, type, 0)) {
    check(fd_ > 0, "yrn_socket failed");
  }
  LibraryConnection(const LibraryConnection&) = delete;
  LibraryConnection& operator=(const LibraryConnection&) = delete;
  ~LibraryConnection() override { yrn_close(fd_); }

  void connect(uint16_t port) const {
    const YRN_SockAddrIn peer{sizeof peer, YRN_AF_INET, htons(port), htonl(kPrivateHost), {}};
    check(yrn_connect(fd_, &peer, sizeof peer) == 0, "yrn_connect failed");
  }

 private:
  size_t send_some(View bytes) override {
    const auto length = static_cast<int32_t>(bytes.size());
    return library_count("yrn_send", yrn_send(fd_, bytes.data(), length, 0));
  }
  size_t receive_some(std::span<uint8_t> buffer) override {
    const auto room = static_cast<int32_t>(buffer.size());
    return library_count("yrn_recv", yrn_recv(fd_, buffer.data(), room, 0));
  }

  const int32_t fd_;
};

class KernelConnection : public Connection {
 public:
  explicit KernelConnection(Fd socket) : socket_(std::move(socket)) {
    check(static_cast<bool>(socket_), "the kernel made no connection");
  }

 private:
  size_t send_some(View bytes) override {
    // Without MSG_NOSIGNAL, sending to a peer that has closed could end the process by SIGPIPE
    // before kernel_count can throw.
    return kernel_count("send", ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL));
  }
  size_t receive_some(std::span<uint8_t> buffer) override {
    return kernel_count("recv", recv(socket_.get(), buffer.data(), buffer.size(), 0));
  }

  const Fd socket_;
};

}  // namespace

void Connection::send(View bytes) {
  while (!bytes.empty()) bytes = bytes.subspan(send_some(bytes));
}

bool Connection::receive(std::span<uint8_t> buffer) {
  while (!buffer.empty()) {
    const size_t received = receive_some(buffer);
    // The end may come with the buffer partly filled, and the caller is not told how much arrived.
    if (received == 0) return false;
    buffer = buffer.subspan(received);
  }
  return true;
}

void Connection::send_payload(size_t count) {
  for (size_t done = 0; done < count; done += kChunkSize) send(payload_at(done, count - done));
}

void Connection::receive_payload(size_t count) {
  std::array<uint8_t, kChunkSize> buffer;
  for (size_t done = 0; done < count; done += kChunkSize) {
    // The last chunk is cut to what remains: for a count of kChunkSize + 1, the second pass reads
    // one byte.
    const auto chunk = std::span(buffer).first(std::min(kChunkSize, count - done));
    check(receive(chunk), "a stream ended early");
    check(is_payload(done, chunk), "wrong bytes arrived");
  }
}

Dialer library_dialer(int32_t type) {
  return [type](uint16_t port) {
    auto connection = std::make_unique<LibraryConnection>(type);
    connection->connect(port);
    return connection;
  };
}

// The dialer keeps a reference, so the network must outlive it. A socket stays in the namespace it
// was made in and works after run returns.
Dialer kernel_dialer(const NetworkNamespace& network) {
  return [&network](uint16_t port) {
    return kernel_connection(network.run([&] { return connect_tcp(kPrivateHost, port); }));
  };
}

Dialer kernel_dialer_without_window_scaling(const NetworkNamespace& network) {
  return [&network](uint16_t port) {
    return kernel_connection(network.run([&] {
      // Read when the SYN leaves, and for the whole of that connection.
      const auto scale_windows = [](bool on) {
        // The temporary stream closes at the end of this statement, so the setting is written
        // before the connect starts.
        std::ofstream("/proc/sys/net/ipv4/tcp_window_scaling") << (on ? 1 : 0);
      };
      scale_windows(false);
      Fd socket = connect_tcp(kPrivateHost, port);
      // Connections that kernel_dialer makes later in the same network can scale their windows
      // again.
      scale_windows(true);
      return socket;
    }));
  };
}

ConnectionPtr kernel_connection(Fd socket) {
  return std::make_unique<KernelConnection>(std::move(socket));
}

}  // namespace yrn::test
