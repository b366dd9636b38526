#include "http/engine/relay.h"

#include <cerrno>
#include <condition_variable>
#include <map>

#include "host/immortal.h"
#include "host/thread.h"
#include "http/engine/pump.h"

namespace yrn {
namespace {

// How long a peer may refuse the last data of a closed connection, with nobody waiting for the
// outcome and with libcurl's thread waiting.
constexpr std::chrono::seconds kBackgroundPatience{60};
constexpr std::chrono::seconds kForegroundPatience{1};

// libcurl would blame a proxy that the application has never heard of.
void record_shortage(ConnectionRecord& record) {
  record.set(&ConnectionFacts::failure,
             ConnectionFailure{CURLE_COULDNT_CONNECT, 0, {"Out of descriptors or threads"}});
}

class Relay {
 public:
  Relay(ConnectionSettings settings, std::shared_ptr<ConnectionRecord> record)
      : settings_(std::move(settings)), record_(std::move(record)) {}

  bool listen(curl_sockaddr& address);
  void run();
  void close();

  int libcurl_socket() const { return libcurl_end_.get(); }
  const std::shared_ptr<ConnectionRecord>& record() const { return record_; }

 private:
  bool accept_libcurl();
  void serve(const Destination& destination);
  bool hold_up_close();
  void allow_close();
  void finish_sending(Pump& pump, int32_t socket);
  void break_stream();

  const ConnectionSettings settings_;
  const std::shared_ptr<ConnectionRecord> record_;
  const std::shared_ptr<Alarm> alarm_ = std::make_shared<Alarm>();
  std::optional<host::LocalListener> listener_;
  host::Descriptor stream_;

  std::mutex mutex_;
  std::condition_variable close_allowed_;
  host::Descriptor libcurl_end_ = host::open_local_stream();
  bool close_must_wait_ = false;
};

// By libcurl's socket, since a connection in a shared cache outlives the handle that made it.
struct Relays {
  std::mutex mutex;
  std::map<curl_socket_t, std::shared_ptr<Relay>> open;
};
Immortal<Relays> relays;

// libcurl has room for an address of any family. It reuses a connection only if the peer's address
// has a text, which is why the listener's name is a path.
bool Relay::listen(curl_sockaddr& address) {
  const ByteView target = listener_.emplace().address();
  if (!*listener_ || !libcurl_end_ || !*alarm_) return false;
  address.family = AF_UNIX;
  address.protocol = 0;
  address.addrlen = target.size();
  std::memcpy(&address.addr, target.data(), target.size());
  return true;
}

void Relay::run() {
  try {
    if (accept_libcurl()) {
      const auto destination =
          settings_.destination ? settings_.destination : read_destination(stream_.get(), *alarm_);
      if (destination) serve(*destination);
    }
  } catch (const std::bad_alloc&) {
    record_->set(&ConnectionFacts::failure, ConnectionFailure{CURLE_OUT_OF_MEMORY});
  }
  break_stream();
  allow_close();
}

bool Relay::accept_libcurl() {
  while (!alarm_->hung_up()) {
    const int stream = listener_->accept();
    stream_ = host::Descriptor(stream);
    if (stream != -EAGAIN) break;
    alarm_->sleep(kNoDeadline, {.descriptor = listener_->descriptor(), .readable = true});
  }
  if (!stream_ && !alarm_->hung_up()) record_shortage(*record_);
  listener_.reset();
  return static_cast<bool>(stream_);
}

void Relay::serve(const Destination& destination) {
  TunnelConnection connection(settings_, alarm_, *record_);
  if (!connection.resolve(destination) || !hold_up_close()) return;
  record_->set(&ConnectionFacts::phase, ConnectionPhase::kConnecting);
  if (!connection.connect()) return;
  record_->set(&ConnectionFacts::phase, ConnectionPhase::kConnected);
  if (!settings_.destination && !confirm_destination(stream_.get())) return;

  Pump pump(stream_.get(), connection.socket(), *alarm_, *record_);
  if (pump.run()) finish_sending(pump, connection.socket());
}

// From here on there is a tunnel socket, and the application's callbacks may run.
bool Relay::hold_up_close() {
  const std::lock_guard lock(mutex_);
  close_must_wait_ = !alarm_->hung_up();
  return close_must_wait_;
}

void Relay::allow_close() {
  const std::lock_guard lock(mutex_);
  close_must_wait_ = false;
  close_allowed_.notify_all();
}

// The application's close callback must not come after libcurl's close has returned.
void Relay::finish_sending(Pump& pump, int32_t socket) {
  if (pump.flush({})) return;
  const bool in_background = !settings_.socket.close;
  if (in_background) allow_close();
  if (pump.flush(in_background ? kBackgroundPatience : kForegroundPatience)) return;

  // Data are lost, so the peer must not see an orderly end.
  constexpr YRN_Linger kReset{1, 0};
  yrn_setsockopt(socket, YRN_SOL_SOCKET, YRN_SO_LINGER, &kReset, sizeof kReset);
}

// libcurl must not take a failure for the end of a body. Closing a stream with a byte unread gives
// the other end, once it has read what it was sent, a reset.
void Relay::break_stream() {
  const std::lock_guard lock(mutex_);
  if (libcurl_end_) host::send_bytes(libcurl_end_.get(), bytes_of("!"), nullptr);
  stream_ = host::Descriptor();
}

void Relay::close() {
  record_->set(&ConnectionFacts::closed, true);
  std::unique_lock lock(mutex_);
  libcurl_end_ = host::Descriptor();
  alarm_->hang_up();
  close_allowed_.wait(lock, [this] { return !close_must_wait_; });
}

bool start_relay_thread(const std::shared_ptr<Relay>& relay) {
  using Share = std::shared_ptr<Relay>;
  const auto body = [](void* share) {
    (*std::unique_ptr<Share>(static_cast<Share*>(share)))->run();
  };
  auto* threads_share = new (std::nothrow) Share(relay);
  const auto thread =
      threads_share ? start_thread("HTTP relay", 0, body, threads_share) : std::nullopt;
  if (thread) {
    detach_thread(*thread);
  } else {
    delete threads_share;
  }
  return thread.has_value();
}

}  // namespace

curl_socket_t open_relay(const ConnectionSettings& settings,
                         const std::shared_ptr<ConnectionRecord>& record, curl_sockaddr& address) {
  const auto relay = std::make_shared<Relay>(settings, record);
  if (relay->listen(address)) {
    const curl_socket_t socket = relay->libcurl_socket();
    {
      const std::lock_guard lock(relays->mutex);
      relays->open[socket] = relay;
    }
    if (start_relay_thread(relay)) return socket;
    close_relay(nullptr, socket);
  }
  record->set(&ConnectionFacts::closed, true);
  record_shortage(*record);
  return CURL_SOCKET_BAD;
}

int close_relay(void* /*unused*/, curl_socket_t socket) {
  std::unique_lock lock(relays->mutex);
  const auto entry = relays->open.extract(socket);
  lock.unlock();
  if (!entry) return host::close_descriptor(socket);
  entry.mapped()->close();
  return 0;
}

std::shared_ptr<ConnectionRecord> record_of_relay(curl_socket_t socket) {
  const std::lock_guard lock(relays->mutex);
  const auto entry = relays->open.find(socket);
  return entry != relays->open.end() ? entry->second->record() : nullptr;
}

}  // namespace yrn
