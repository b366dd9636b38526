#include "connection.h"

#include <sys/socket.h>
#include <yrn/socket.h>

#include <algorithm>
#include <array>

#include "payload.h"
#include "support/gateway/gateway.h"

namespace yrn::test {
namespace {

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
  ssize_t send_some(View bytes) override {
    return yrn_send(fd_, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
  }
  ssize_t receive_some(std::span<uint8_t> buffer) override {
    return yrn_recv(fd_, buffer.data(), static_cast<int32_t>(buffer.size()), 0);
  }

  const int32_t fd_;
};

class KernelConnection : public Connection {
 public:
  explicit KernelConnection(Fd socket) : socket_(std::move(socket)) {
    check(static_cast<bool>(socket_), "the kernel made no connection");
  }

 private:
  ssize_t send_some(View bytes) override {
    return ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  ssize_t receive_some(std::span<uint8_t> buffer) override {
    return recv(socket_.get(), buffer.data(), buffer.size(), 0);
  }

  const Fd socket_;
};

}  // namespace

void Connection::send(View bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send_some(bytes);
    check(sent > 0, "a send failed");
    bytes = bytes.subspan(static_cast<size_t>(sent));
  }
}

bool Connection::receive(std::span<uint8_t> buffer) {
  while (!buffer.empty()) {
    const ssize_t received = receive_some(buffer);
    check(received >= 0, "a receive failed");
    if (received == 0) return false;
    buffer = buffer.subspan(static_cast<size_t>(received));
  }
  return true;
}

void Connection::send_payload(size_t count) {
  for (size_t done = 0; done < count; done += kChunkSize) send(payload_at(done, count - done));
}

void Connection::receive_payload(size_t count) {
  std::array<uint8_t, kChunkSize> buffer;
  for (size_t done = 0; done < count; done += kChunkSize) {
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

Dialer kernel_dialer(const NetworkNamespace& network) {
  return [&network](uint16_t port) {
    return kernel_connection(network.run([&] { return connect_tcp(kPrivateHost, port); }));
  };
}

ConnectionPtr kernel_connection(Fd socket) {
  return std::make_unique<KernelConnection>(std::move(socket));
}

}  // namespace yrn::test
