// The link with its poll loop running, an owner that only takes notes, and a bare TLS peer.

#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "host/openssl.h"
#include "support/certificates.h"
#include "support/network.h"
#include "support/wait.h"
#include "tunnel/link/link.h"
#include "tunnel/link/owner.h"

namespace yrn::test {

inline constexpr std::string_view kResumeRequest = "resume";

class NotingOwner final : public LinkOwner {
 public:
  struct Arrival {
    Bytes bytes;
    bool from_gateway = true;
    bool operator==(const Arrival&) const = default;
  };
  std::vector<Arrival> arrivals() const;
  [[nodiscard]] bool await_arrivals(size_t count) const;
  // For the connections made from now on.
  void use_proxy(ProxySettings settings);

  std::atomic<bool> destroying{false};
  std::atomic<bool> register_pending{false};
  std::atomic<uint32_t> local_ip{0};
  std::atomic<uint16_t> local_port{0};
  std::atomic<int> certificate_refusals{0};
  std::atomic<int> tls_losses{0};
  std::atomic<int> udp_renewals{0};
  std::atomic<int> udp_surrenders{0};
  std::atomic<int> passes{0};
  std::atomic<int> room_returns{0};

 private:
  bool is_destroying() override { return destroying; }
  ProxySettings proxy_settings() override;
  void set_proxy_type(ProxyType) override {}
  void set_local_ip(uint32_t ip) override { local_ip = ip; }
  void set_local_port(uint16_t port) override { local_port = port; }
  void record_received(MutableBytes record) override { datagram_received(record, {}, true); }
  void datagram_received(MutableBytes datagram, HostEndpoint, bool from_gateway) override;
  bool is_register_pending() override { return register_pending; }
  void client_certificate_refused() override { ++certificate_refusals; }
  void tls_connection_lost() override { ++tls_losses; }
  bool send_resume_request() override;
  void udp_socket_lost() override {}
  void udp_socket_renewed() override { ++udp_renewals; }
  void udp_given_up() override { ++udp_surrenders; }
  bool output_room_returned() override {
    ++room_returns;
    return true;
  }
  void poll_pass_done() override { ++passes; }

  mutable std::mutex mutex_;
  std::vector<Arrival> arrivals_;
  ProxySettings proxy_;
};

// The gateway's end of one connection. Its calls block.
struct PeerSession {
  Fd socket;
  SslPtr ssl;  // null when the handshake failed

  void write(ByteView record) const;
  Bytes read() const;  // one record; empty at the end
};

class TlsPeer {
 public:
  explicit TlsPeer(const Credential& credential = issue_by_test_ca("gateway"));

  void speak_only(int version);
  uint16_t port() const { return test::local_port(listener_); }
  Fd accept_socket() const { return accept_tcp(listener_); }
  PeerSession accept() const;

 private:
  Fd listener_ = listen_tcp();
  SslContextPtr context_;
};

class Link : public testing::Test {
 protected:
  Link();
  ~Link() override;

  // Connects in another thread, and gives 0 or the error.
  static std::future<int32_t> start_login(uint16_t port);
  static PeerSession log_in(const TlsPeer& peer);
  static uint32_t queue(ByteView record, Placement placement = Placement::kBack);

  // Waits for a whole poll pass that begins after this call. Needs a connection.
  void settle();

  NotingOwner owner;

 private:
  std::atomic<bool> stopping_{false};
  std::thread task_;
};

}  // namespace yrn::test
