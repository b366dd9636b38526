// The test gateway's threads and its descriptors.
//
// Each connection has three threads: its reader receives and deciphers, its sender sends what
// gathers for it, and its kernel writer writes the packets that its records carry to the TUN
// device. One thread reads the TUN device, and one accepts connections and takes datagrams. The
// kernel hands its TCP segments to the device whole, up to 64 KB a read, and the reader cuts them.
//
// Every thread takes the server's lock to act on the sessions, and leaves it for its system calls.
// What any thread writes into a connection takes its place in the stream at once, and is enciphered
// later, by the thread that sends it, so a session's records leave in the order in which the
// threads handled them under the lock, and the TUN reader does no TLS work under it. Bursts
// from the TUN device are read and routed under the TUN lock, so none overtakes another, and a
// connection's packets reach the kernel in the order in which its reader handed them on. A small
// exchange skips the hand-offs: the thread that has it then sends or writes it itself, once the
// thread that it would wake has nothing left of its own. The TUN lock comes before the server's,
// and that before a stream's own.

#include "support/gateway/gateway.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "support/certificates.h"
#include "support/gateway/offload.h"
#include "support/gateway/packet_batch.h"
#include "support/gateway/sessions.h"
#include "support/gateway/thread_meters.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr size_t kBurst = 64;            // packets from one source before the others' turn
constexpr size_t kConversation = 1024;   // bytes to the kernel that a thread writes itself
constexpr size_t kLargestPacket = 4096;  // beyond the MTU of either side
constexpr size_t kLargestRead = kOffloadHeaderSize + 65535;  // a TCP segment yet to be cut
constexpr size_t kMaxBacklog = 1 << 20;     // beyond it the kernel's packets wait in the TUN queue
constexpr int kUdpReceiveBuffer = 4 << 20;  // so that a burst is not lost before it is counted

TlsContext server_context(const Credential& credential, const GatewayScript& script) {
  TlsContext context = server_tls_context(credential);
  SSL_CTX_set_security_level(context.get(), 0);
  SSL_CTX_set_min_proto_version(context.get(), TLS1_VERSION);
  if (script.tls10_only) SSL_CTX_set_max_proto_version(context.get(), TLS1_VERSION);
  if (!script.client_ca_file.empty()) {
    SSL_CTX_load_verify_file(context.get(), script.client_ca_file.c_str());
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }
  return context;
}

Fd new_bell() { return Fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)); }

void ring(const Fd& bell) { eventfd_write(bell.get(), 1); }

void silence(const Fd& bell) {
  eventfd_t ignored = 0;
  eventfd_read(bell.get(), &ignored);
}

// What a connection's reader hands to the kernel from one batch of records. As long as the
// packets are the records themselves, each once and in order, as in an upload, none is copied
// and the records go on as they stand; the first that is not copies those before it.
class Forwarding final : public PacketSink {
 public:
  Forwarding(PacketBatch& records, PacketBatch& to_kernel)
      : records_(records), to_kernel_(to_kernel) {}

  void at_record(size_t index) { record_ = index; }

  void add(View packet) override {
    if (in_place_ && kept_ == record_ && record_ < records_.size()) {
      const View record = records_[record_];
      if (packet.data() == record.data() && packet.size() == record.size()) {
        ++kept_;
        return;
      }
    }
    copy_kept();
    to_kernel_.add(packet);
  }

  void finish() {
    if (in_place_ && kept_ == records_.size() && to_kernel_.size() == 0) {
      std::swap(records_, to_kernel_);
    } else {
      copy_kept();
    }
  }

 private:
  void copy_kept() {
    if (!in_place_) return;
    in_place_ = false;
    for (size_t i = 0; i < kept_; ++i) to_kernel_.add(records_[i]);
  }

  PacketBatch& records_;
  PacketBatch& to_kernel_;
  size_t record_ = 0;
  size_t kept_ = 0;  // the first records, each handed on as it stands
  bool in_place_ = true;
};

}  // namespace

class Gateway::Server {
 public:
  Server(GatewayScript initial, uint16_t port)
      : script(std::move(initial)), listener(listen_tcp(port)) {
    fcntl(listener.get(), F_SETFL, O_NONBLOCK);
    setsockopt(udp.get(), SOL_SOCKET, SO_RCVBUFFORCE, &kUdpReceiveBuffer, sizeof kUdpReceiveBuffer);
    service_ = start("gw service", [this] { serve(); });
    tun_reader_ = start("gw tun", [this] { read_tun(); });
    delay_line_ = start("gw delay", [this] { release_delayed(); });
  }

  ~Server() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    drained_.notify_all();
    ring(wake_);
    ring(tun_bell_);
    {
      const std::lock_guard lock(delay_lock_);
      delay_stopping_ = true;
    }
    delay_due_.notify_all();
    service_.join();
    tun_reader_.join();
    delay_line_.join();
    // A reader still running may write into another's stream.
    for (Link& link : links_) link.halt();
    links_.clear();
  }

  template <typename Action>
  auto inspect(Action action) {
    const std::lock_guard lock(mutex_);
    return action();
  }

  // The readers heed what the action changed in every receive that follows; what it wrote leaves
  // by itself. A receive under way is let finish first: what it takes was there before.
  void act(const std::function<void()>& action) {
    const std::lock_guard lock(mutex_);
    action();
    ++script_changes_;
    for (Link& link : links_) {
      ring(link.bell);
      const std::lock_guard passed(link.receiving);
    }
  }
  void on_each_stream(const std::function<void(RecordStream&)>& action) {
    act([&] {
      for (Link& link : links_) action(link.stream);
    });
  }
  void on_each_session(const std::function<void(Session&)>& action) {
    act([&] { std::ranges::for_each(sessions.all(), action); });
  }

  std::vector<double> busy_seconds() const { return meters_.seconds(); }

  GatewayScript script;
  GatewayJournal journal;
  const NetworkNamespace network;
  // The kernel's segments arrive whole, so that a burst costs few reads.
  const Fd tun = network.run(
      [] { return open_tun_device(kPrivateHost, kPrivatePrefixLength, /*offload=*/true); });
  const Fd listener;
  const Fd udp = bind_udp();
  Sessions sessions{script, journal, udp};

 private:
  // A client's connection with its two threads: one reads it, one sends what gathers for it.
  struct Link {
    Link(Fd socket, const TlsContext& context)
        : stream(std::move(socket), context, RecordStream::Role::kServer) {}
    ~Link() { halt(); }

    void halt() {
      stop = true;
      ring(bell);
      stream.wake();
      // Taken so that the kernel writer cannot miss the stop between its test and its wait.
      std::unique_lock(kernel_mutex).unlock();
      kernel_work.notify_all();
      for (std::thread* thread : {&reader, &sender, &kernel_writer}) {
        if (thread->joinable()) thread->join();
      }
    }

    RecordStream stream;
    const Fd bell = new_bell();  // the reader's
    // Held by the reader from its last look at the script to the end of a receive. Taken inside
    // the lock, never the other way round.
    std::mutex receiving;
    std::atomic<bool> stop = false;
    std::atomic<bool> finished = false;  // the stream has ended and its sender with it
    bool retired = false;                // no session knows it any more; under the lock

    // From the reader to the kernel writer.
    std::mutex kernel_mutex;
    std::condition_variable kernel_work;
    PacketBatch for_kernel;
    bool kernel_writing = false;

    std::thread reader;
    std::thread sender;
    std::thread kernel_writer;
  };

  enum Watch { kWake, kListener, kUdp };

  // The name is for a profiler's eyes.
  template <typename Work>
  std::thread start(const char* name, Work work) {
    return std::thread([this, name, work] {
      pthread_setname_np(pthread_self(), name);
      const ThreadMeters::Meter meter(meters_);
      work();
    });
  }

  // Accepts connections, takes datagrams and retires the connections that have ended.
  void serve() {
    pollfd watched[] = {{wake_.get(), POLLIN}, {listener.get(), POLLIN}, {udp.get(), POLLIN}};
    PacketBatch to_kernel;
    for (;;) {
      poll(watched, std::size(watched), -1);
      if (watched[kWake].revents) silence(wake_);
      std::list<Link> retired;  // joined once the lock is free
      {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        retire_finished(retired);
        if (watched[kListener].revents) accept_connection();
        if (watched[kUdp].revents) read_datagrams(to_kernel);
      }
      take_answers(to_kernel);
    }
  }

  void accept_connection() {
    Fd socket = accept_tcp(listener);
    if (!socket) return;
    Link& link = links_.emplace_back(
        std::move(socket),
        server_context(script.trusted_certificate ? trusted_ : untrusted_, script));
    link.reader = start("gw reader", [this, &link] { read_link(link); });
    link.sender = start("gw sender", [this, &link] { send_link(link); });
    link.kernel_writer = start("gw kernel", [this, &link] { write_link_to_kernel(link); });
    ++journal.connections_accepted;
    journal.connections_open = links_.size();
  }

  void retire_finished(std::list<Link>& retired) {
    for (auto link = links_.begin(); link != links_.end();) {
      const auto next = std::next(link);
      if (link->finished) {
        link->retired = true;
        sessions.on_stream_ended(link->stream);
        retired.splice(retired.end(), links_, link);
      }
      link = next;
    }
    journal.connections_open = links_.size();
    if (!retired.empty()) drained_.notify_all();
  }

  void read_datagrams(PacketBatch& to_kernel) {
    for (size_t i = 0; i < kBurst; ++i) {
      sockaddr_in sender{};
      socklen_t sender_size = sizeof sender;
      const ssize_t size = recvfrom(udp.get(), datagram_.data(), datagram_.size(), MSG_DONTWAIT,
                                    reinterpret_cast<sockaddr*>(&sender), &sender_size);
      if (size < 0) return;
      sessions.on_datagram(View(datagram_).first(static_cast<size_t>(size)), sender, to_kernel);
    }
  }

  // A connection's reader: it deciphers outside the lock, and hands on the records under it.
  void read_link(Link& link) {
    RecordStream& stream = link.stream;
    PacketBatch records;
    PacketBatch to_kernel;
    Licence licence;
    bool more = true;
    for (;;) {
      {
        std::unique_lock receiving(link.receiving, std::defer_lock);
        if (!more || !wait_to_read(link, licence, stream.received() > 0, receiving)) return;
        more = stream.receive();
      }
      if (more && stream.received() == 0) continue;  // nothing new for TLS
      records.clear();
      {
        const RecordStream::Batch handshake;
        // Straight into the batch: the bulk of an upload passes here.
        stream.read_all(records);
      }
      {
        const std::lock_guard lock(mutex_);
        if (link.retired) return;
        const RecordStream::Batch answers;
        Forwarding forwarding(records, to_kernel);
        for (size_t i = 0; i < records.size(); ++i) {
          forwarding.at_record(i);
          sessions.on_record(stream, records[i], forwarding);
        }
        forwarding.finish();
      }
      hand_to_kernel(link, to_kernel);
    }
  }

  // The reader alone hands packets on, so what it writes itself comes after all it handed on.
  void hand_to_kernel(Link& link, PacketBatch& packets) {
    if (packets.size() == 0) return;
    std::unique_lock lock(link.kernel_mutex);
    if (!link.kernel_writing && link.for_kernel.size() == 0 && packets.bytes() <= kConversation) {
      lock.unlock();
      return take_answers(packets);
    }
    if (link.for_kernel.size() == 0) {
      std::swap(link.for_kernel, packets);
    } else {
      link.for_kernel.add_all(packets);
    }
    packets.clear();
    lock.unlock();
    link.kernel_work.notify_one();
  }

  void write_link_to_kernel(Link& link) {
    PacketBatch packets;
    std::unique_lock lock(link.kernel_mutex);
    for (;;) {
      link.kernel_work.wait(lock, [&] { return link.stop || link.for_kernel.size() > 0; });
      if (link.stop) return;
      std::swap(packets, link.for_kernel);
      link.kernel_writing = true;
      lock.unlock();
      write_to_kernel(packets);
      lock.lock();
      link.kernel_writing = false;
    }
  }

  // Whether the script lets a connection be read, as its reader last saw it.
  struct Licence {
    bool reading = false;
    bool established = false;
    uint64_t script_changes = UINT64_MAX;
  };

  // Until the connection has bytes that the script lets it read, or may have them when `busy`;
  // false once it is to stop. True with `receiving` held, the script unchanged since the licence
  // was read. A busy reader then tries the socket before it polls, and the script is read again
  // only once it or the stream's handshake has changed: so a burst costs few calls.
  bool wait_to_read(Link& link, Licence& licence, bool busy,
                    std::unique_lock<std::mutex>& receiving) {
    bool ready = busy;
    for (;;) {
      if (link.stop) return false;
      const bool established = link.stream.established();
      if (licence.script_changes != script_changes_ || licence.established != established) {
        const std::lock_guard lock(mutex_);
        if (link.retired) return false;
        licence = {is_read(link.stream), established, script_changes_};
      }
      if (licence.reading && ready) {
        receiving.lock();
        if (licence.script_changes == script_changes_) return true;
        receiving.unlock();
        continue;
      }
      pollfd watched[] = {{link.bell.get(), POLLIN},
                          {licence.reading ? link.stream.descriptor() : -1, POLLIN}};
      poll(watched, std::size(watched), -1);
      if (watched[0].revents) silence(link.bell);
      ready = watched[1].revents != 0;
    }
  }

  bool is_read(const RecordStream& stream) const {
    return stream.established() ? !script.stop_reading : !script.stall_handshake;
  }

  void send_link(Link& link) {
    RecordStream& stream = link.stream;
    while (stream.await_output(link.stop)) {
      stream.flush();
      if (tun_waiting_ && stream.backlog() <= kMaxBacklog) {
        const std::lock_guard lock(mutex_);
        drained_.notify_all();
      }
    }
    link.finished = true;
    ring(wake_);
  }

  void read_tun() {
    PacketBatch packets;
    while (wait_for_tun()) {
      const std::lock_guard reading(tun_lock_);
      route_tun_burst(packets);
    }
  }

  // Under the TUN lock, so that no other burst overtakes this one on its way to a client.
  void route_tun_burst(PacketBatch& packets) {
    packets.clear();
    while (packets.size() < kBurst) {
      const ssize_t size = read(tun.get(), tun_frame_.data(), tun_frame_.size());
      if (size <= 0) break;
      unfold_offloaded(std::span(tun_frame_).first(static_cast<size_t>(size)), packets);
    }
    if (packets.size() == 0) return;
    const std::chrono::milliseconds delay = inspect([&] { return script.delay; });
    if (delay.count() > 0) return hold(packets, delay);
    const std::lock_guard lock(mutex_);
    const RecordStream::Batch records;
    packets.for_each([&](View packet) { sessions.to_client(packet); });
  }

  // Bursts wait in the order they came, each for the delay from when it was read.
  struct HeldBurst {
    std::chrono::steady_clock::time_point due;
    std::vector<Bytes> packets;
  };

  void hold(PacketBatch& packets, std::chrono::milliseconds delay) {
    HeldBurst burst{std::chrono::steady_clock::now() + delay, {}};
    packets.for_each(
        [&](View packet) { burst.packets.emplace_back(packet.begin(), packet.end()); });
    {
      const std::lock_guard lock(delay_lock_);
      held_.push_back(std::move(burst));
    }
    delay_due_.notify_one();
  }

  void release_delayed() {
    std::unique_lock lock(delay_lock_);
    for (;;) {
      delay_due_.wait(lock, [&] { return delay_stopping_ || !held_.empty(); });
      if (delay_stopping_) return;
      const auto due = held_.front().due;
      if (delay_due_.wait_until(lock, due, [&] { return delay_stopping_; })) return;
      HeldBurst burst = std::move(held_.front());
      held_.pop_front();
      lock.unlock();
      {
        const std::lock_guard routing(mutex_);
        const RecordStream::Batch records;
        for (const Bytes& packet : burst.packets) sessions.to_client(packet);
      }
      lock.lock();
    }
  }

  // The kernel answers a few packets before their writes return: a conversation then goes
  // faster when this thread takes the answers than when the TUN reader wakes for them. A burst
  // in flight leaves them to the TUN reader.
  void take_answers(PacketBatch& to_kernel) {
    const bool conversation = to_kernel.size() > 0 && to_kernel.bytes() <= kConversation;
    write_to_kernel(to_kernel);
    if (!conversation) return;
    const std::unique_lock reading(tun_lock_, std::try_to_lock);
    if (!reading || inspect([&] { return congested(); })) return;
    route_tun_burst(to_kernel);
    to_kernel.clear();
  }

  bool wait_for_tun() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        // Set before the backlogs are read, so that a sender that then drains one sees it.
        tun_waiting_ = true;
        drained_.wait(lock, [&] { return stopping_ || !congested(); });
        tun_waiting_ = false;
        if (stopping_) return false;
      }
      pollfd watched[] = {{tun_bell_.get(), POLLIN}, {tun.get(), POLLIN}};
      poll(watched, std::size(watched), -1);
      if (watched[0].revents) silence(tun_bell_);
      if (watched[1].revents) return true;
    }
  }

  bool congested() const {
    return std::ranges::any_of(links_, [](const Link& link) {
      return link.stream.backlog() > kMaxBacklog && !link.stream.ended();
    });
  }

  void write_to_kernel(PacketBatch& packets) {
    const size_t refused = write_offloaded(tun.get(), packets);
    packets.clear();
    if (refused == 0) return;
    const std::lock_guard lock(mutex_);
    journal.malformed += refused;
  }

  const Credential trusted_ = issue_by_test_ca("gateway");
  const Credential untrusted_ = issue_self_signed("gateway");
  ThreadMeters meters_;
  const Fd wake_ = new_bell();      // the service thread's
  const Fd tun_bell_ = new_bell();  // the TUN reader's
  std::array<uint8_t, kLargestPacket> datagram_{};
  std::vector<uint8_t> tun_frame_ = std::vector<uint8_t>(kLargestRead);  // under the TUN lock
  std::mutex tun_lock_;  // comes before the server's lock
  std::mutex mutex_;
  std::condition_variable drained_;  // a stream's backlog has fallen below kMaxBacklog
  std::atomic<bool> tun_waiting_ = false;
  std::atomic<uint64_t> script_changes_ = 0;  // by `act`, under the lock
  bool stopping_ = false;
  std::list<Link> links_;
  std::mutex delay_lock_;  // of the bursts held back; taken before the server's lock, never inside
  std::condition_variable delay_due_;
  std::deque<HeldBurst> held_;
  bool delay_stopping_ = false;
  std::thread service_;
  std::thread tun_reader_;
  std::thread delay_line_;
};

std::vector<Message> GatewayJournal::of_type(Msg type) const {
  std::vector<Message> found;
  std::ranges::copy_if(messages, std::back_inserter(found),
                       [&](const Message& message) { return message.type == type; });
  return found;
}

Gateway::Gateway(GatewayScript script, uint16_t port)
    : server_(std::make_unique<Server>(std::move(script), port)) {}

Gateway::~Gateway() = default;

uint16_t Gateway::port() const { return local_port(server_->listener); }
uint16_t Gateway::udp_port() const { return local_port(server_->udp); }
const NetworkNamespace& Gateway::network() const { return server_->network; }

void Gateway::change_script(const std::function<void(GatewayScript&)>& change) {
  server_->act([&] { change(server_->script); });
}

GatewayJournal Gateway::journal() const {
  return server_->inspect([&] { return server_->journal; });
}

std::vector<double> Gateway::busy_seconds() const { return server_->busy_seconds(); }

size_t Gateway::count(Msg type) const {
  return server_->inspect(
      [&] { return std::ranges::count(server_->journal.messages, type, &Message::type); });
}

bool Gateway::await(Msg type, size_t wanted) const {
  return eventually([&] { return count(type) >= wanted; });
}

void Gateway::reset_connections() { server_->on_each_stream(&RecordStream::reset); }
void Gateway::close_connections_cleanly() { server_->on_each_stream(&RecordStream::close_cleanly); }

void Gateway::renegotiate() {
  server_->on_each_stream([](RecordStream& stream) { stream.renegotiate(); });
}

void Gateway::demand_certificate() {
  server_->on_each_stream([](RecordStream& stream) { stream.renegotiate(true); });
}

void Gateway::send_record(View record) {
  server_->on_each_stream([&](RecordStream& stream) { stream.write(record); });
}

void Gateway::send(const Message& message) {
  server_->on_each_session([&](Session& session) { session.send(message); });
}

void Gateway::send_datagram(View datagram) {
  server_->on_each_session(
      [&](Session& session) { server_->sessions.send_datagram(session, datagram); });
}

void Gateway::kick() { send({Msg::kClose}); }

void Gateway::change_key(bool genuine) {
  server_->on_each_session([&](Session& session) { session.change_key(genuine); });
}

void Gateway::ask_to_compress(const RtpFlow& flow) {
  server_->on_each_session([&](Session& session) {
    session.flows_in[flow.id] = flow;
    session.send(flow.announcement(Msg::kCompressFlow));
  });
}

void Gateway::offer_to_compress(const RtpFlow& flow) {
  server_->on_each_session([&](Session& session) {
    session.flows_offered[flow.id] = flow;
    session.send(flow.announcement(Msg::kDecompressFlow));
  });
}

// A connected socket takes datagrams from its peer alone. It is connected under the server's lock,
// which the reader of datagrams holds while it receives.
void Gateway::close_udp_port() {
  const sockaddr_in self = endpoint(kLoopback, udp_port());
  server_->act([&] {
    require(connect(server_->udp.get(), reinterpret_cast<const sockaddr*>(&self), sizeof self) == 0,
            "connect");
  });
}

void Gateway::send_packet(View packet) {
  server_->act([&] { server_->sessions.to_client(packet); });
}

}  // namespace yrn::test
