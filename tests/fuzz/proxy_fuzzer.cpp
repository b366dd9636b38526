// What an HTTP or SOCKS5 proxy answers, over loopback in a network of the program's own. The NTLM
// challenge and the relay's datagrams are also given as they stand.

#include <fcntl.h>
#include <sys/socket.h>

#include <array>
#include <deque>

#include "fuzz/harness.h"
#include "host/ntlm.h"
#include "support/network.h"
#include "tunnel/link/proxy/http.h"
#include "tunnel/link/proxy/socks5.h"

namespace yrn::test {
namespace {

// The answer steps only prepare what the proxy will say, so they must come before the step that
// connects.
enum class Do : uint8_t {
  kAnswer,  // adds to all that the proxy says on one connection
  kFiller,  // adds one byte many times
  kNextConnection,
  kConnectByHttp,
  kConnectBySocks5,
  kAssociate,  // with a datagram from the relay
  kChallenge,
  kCount
};

// The clients ask the proxy for this endpoint. The connection itself goes to the listener on
// loopback.
constexpr HostEndpoint kGateway{ipv4(192, 0, 2, 7), 443};

// Longer than any head, and short enough for the socket to take at once.
constexpr size_t kLongestAnswer = 20000;

// Opened once by set_up and shared by all inputs.
Fd listener;

// The clients ask whether to give up before each wait, which is the proxy's turn.
class Proxy {
 public:
  // Accepted connections are held until the input ends, as their number selects the next answer.
  ~Proxy() {
    for (Fd& connection : connections_) reset_connection(std::move(connection));
  }

  // Cuts what would take the answer beyond kLongestAnswer. The size thus never passes the limit,
  // and the subtraction cannot wrap.
  void add_to_answer(View bytes) {
    put(answers_.back(), Input(bytes).take(kLongestAnswer - answers_.back().size()));
  }
  void begin_next_answer() { answers_.emplace_back(); }

  // The route's callback holds `this`, so the proxy must outlive its use. Client and proxy share
  // one thread: the callback serves a waiting connection and returns false, which lets the client
  // go on.
  ProxyRoute route() {
    const auto serve_and_go_on = [this] {
      serve();
      return false;
    };
    return {kGateway,
            {kLoopback, local_port(listener)},
            {.user = "joe", .password = "pw", .domain = "corp"},
            serve_and_go_on};
  }

 private:
  // Sends the whole answer at once, without reading the request. Finding no connection is normal,
  // as the callback also runs when none is waiting.
  void serve() {
    Fd connection(accept(listener.get(), nullptr, nullptr));
    if (!connection) return;
    // The first connection gets the first answer, the second the next. One beyond the last answer
    // gets only the end of the stream.
    if (connections_.size() < answers_.size()) send_all(connection, answers_[connections_.size()]);
    // The client then sees the end after the answer and does not wait for more.
    shutdown(connection.get(), SHUT_WR);
    connections_.push_back(std::move(connection));
  }

  // Starts with one empty answer, so that back() is valid before any step.
  std::deque<Bytes> answers_{1};
  std::vector<Fd> connections_;
};

void connect_by(ProxyResult (*connect)(const ProxyRoute&, HostSocket&), Proxy& proxy) {
  HostSocket socket;
  const bool connected = connect(proxy.route(), socket) == ProxyResult::kConnected;
  expect(connected == static_cast<bool>(socket), "success, and only that, gives a socket");
}

void associate(Proxy& proxy, Bytes datagram) {
  HostSocket socket;
  const auto association = Socks5_UDP_Open(proxy.route(), socket);
  if (!association) return;
  // The relay's own address is given as the sender.
  const auto payload = Socks5_udp_Recv(*association, datagram, association->relay);
  // The payload must be a view into the datagram that reaches its last byte. An empty one has no
  // last byte to compare.
  expect(!payload || payload->empty() || &payload->back() == &datagram.back(),
         "the payload ends the datagram");
}

void run(Input input) {
  Proxy proxy;
  for_each_step<Do>(input, [&](Do step, Input& in) {
    switch (step) {
      case Do::kAnswer:
        return proxy.add_to_answer(in.rest());
      case Do::kFiller: {
        // Read in a statement of its own, because the count comes before the byte: "0100 41" adds
        // 256 times 0x41.
        const size_t count = in.u16();
        return proxy.add_to_answer(Bytes(count, in.u8()));
      }
      case Do::kNextConnection:
        return proxy.begin_next_answer();
      case Do::kConnectByHttp:
        return connect_by(CSWM_ConnectServerByHTTPProxy, proxy);
      case Do::kConnectBySocks5:
        return connect_by(CSWM_ConnectServerBySocks5Proxy, proxy);
      case Do::kAssociate:
        return associate(proxy, in.rest());
      default:
        // The challenge goes straight to the parser, and its result is dropped.
        ntlm_authenticate_message({"joe", "pw", "corp", "pc"}, in.rest(), {});
    }
  });
}

void set_up() {
  // First, so that the listener belongs to the isolated network.
  isolate_network();
  listener = listen_tcp();
  // A blocking accept with nobody waiting would stop the only thread that could connect.
  require(fcntl(listener.get(), F_SETFL, O_NONBLOCK) == 0, "make the listener non-blocking");
}

std::vector<Bytes> seeds() {
  const auto say = [](const std::string& text) { return Step<Do>(Do::kAnswer, to_bytes(text)); };
  const Step<Do> ok = say("HTTP/1.0 200 OK\r\n\r\n");
  // Ends after the header's name; each seed adds the scheme and the rest of the head.
  const std::string demand = "HTTP/1.1 407 Who\r\nProxy-Authenticate: ";
  return {
      encode_steps<Do>({say(demand + "Basic realm=x\r\nProxy-Connection: close\r\n"),
                        say("Transfer-Encoding: chunked\r\n\r\n"),
                        {Do::kNextConnection},
                        ok,
                        {Do::kConnectByHttp}}),
      encode_steps<Do>({say(demand + "NTLM\r\nContent-Length: 2\r\n\r\nno"),
                        say(demand + "NTLM TlRMTVNTUAACAAAAAAAAAAAAAAABAgAAASNFZ4mrze8=\r\n\r\n"),
                        ok,
                        {Do::kConnectByHttp}}),
      encode_steps<Do>(
          {say(demand + "NTLM "), {Do::kFiller, "0100 41"}, say("\r\n\r\n"), {Do::kConnectByHttp}}),
      encode_steps<Do>({{Do::kChallenge,
                         "4e544c4d53535000 02000000 0000000000000000 01028000"
                         "0123456789abcdef 0000000000000000 1600160030000000"
                         "020002004400 070008000102030405060708 00000000"}}),
      encode_steps<Do>({{Do::kAnswer, "0502 0100 050000017f0000011234"}, {Do::kConnectBySocks5}}),
      encode_steps<Do>({{Do::kAnswer, "0500 05000001000000001234"},
                        {Do::kAssociate, "00000001c000020701bb 6869"}}),
  };
}

}  // namespace

const FuzzTarget kFuzzTarget{seeds, set_up, run, true};

}  // namespace yrn::test
