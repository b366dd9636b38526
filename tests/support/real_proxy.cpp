/*
 * Starts tinyproxy or dante as a child process and opens connections through them. A configuration
 * is written into a scratch directory, the server runs on it in the foreground, and the
 * constructor returns once the port accepts connections. connect_through then asks the proxy for
 * the gateway, by SOCKS5 or HTTP CONNECT, and hands over the socket after the proxy has agreed.
 * Grants are counted from the log that the server writes to its output.
 */
#include "support/real_proxy.h"

#include "support/network.h"
#include "support/wait.h"
#include "support/wire.h"

namespace yrn::test {
namespace {

std::string tinyproxy_command(const TempDir& dir, bool wants_password, bool impatient) {
  std::string config = "Port " + std::to_string(kProxyPort) + "\nLogLevel Connect\n";
  if (impatient) config += "Timeout 5\n";
  if (wants_password)
    config += std::string("BasicAuth ") + kProxyUser + ' ' + kProxyPassword + '\n';
  write_file(dir / "config", config);
  // With -d it stays in the foreground and logs to its output, where connects() looks for the
  // grants.
  return "exec tinyproxy -d -c " + dir / "config";
}

// It checks passwords against the system's accounts, so it gets account files of its own.
std::string dante_command(const TempDir& dir, bool wants_password) {
  write_file(dir / "config",
             "logoutput: stderr\ninternal: 127.0.0.1 port = " + std::to_string(kProxyPort) +
                 "\nexternal: 127.0.0.1\nsocksmethod: " + (wants_password ? "username" : "none") +
                 "\nuser.privileged: root\nuser.unprivileged: root\n"
                 "client pass { from: 0/0 to: 0/0 }\n"
                 "socks pass { from: 0/0 to: 0/0\n log: connect }\n");
  std::string hash = must_run(std::string("openssl passwd -6 ") + kProxyPassword);
  // openssl ends the hash with a newline, which would split the shadow entry in two.
  hash.pop_back();
  write_file(dir / "passwd",
             std::string("root:x:0:0::/:/bin/false\n") + kProxyUser + ":x:1:1::/:/bin/false\n");
  // The parentheses make the inner sum a std::string first; a bare pointer plus ':' would only
  // move the pointer.
  write_file(dir / "shadow", kProxyUser + (':' + hash) + ":19000:0:99999:7:::\n");
  // The bind mounts live in a mount namespace of their own, so the account files change for danted
  // alone. The file names are relative, hence the cd.
  return "cd " + dir.path() +
         " && TMPDIR=. exec unshare --mount sh -c 'mount --bind passwd /etc/passwd && "
         "mount --bind shadow /etc/shadow && exec /usr/sbin/danted -f config -p pid'";
}

// The greeting offers no authentication, and the request names an IPv4 address.
constexpr uint8_t kSocksVersion = 5;
constexpr uint8_t kNoAuthentication = 0;
constexpr uint8_t kConnectCommand = 1;
constexpr uint8_t kIpv4Address = 1;
constexpr size_t kSocksReplySize = 10;  // with an IPv4 address

bool socks5_connect(const Fd& socket, uint16_t gateway_port) {
  const uint8_t greeting[] = {kSocksVersion, 1, kNoAuthentication};
  Bytes request{kSocksVersion, kConnectCommand, 0, kIpv4Address};
  put_be(request, sizeof kLoopback, kLoopback);
  // The port goes out in network byte order: 443 becomes 01 BB.
  put_be(request, sizeof gateway_port, gateway_port);
  if (!send_all(socket, greeting) || receive_up_to(socket, 2) != Bytes{kSocksVersion, 0}) {
    return false;
  }
  if (!send_all(socket, request)) return false;
  const Bytes reply = receive_up_to(socket, kSocksReplySize);
  // A reply cut short counts as a refusal; the size is tested before index 1 is read, where 0
  // means granted.
  return reply.size() == kSocksReplySize && reply[1] == 0;
}

bool http_connect(const Fd& socket, uint16_t gateway_port) {
  const std::string request =
      "CONNECT 127.0.0.1:" + std::to_string(gateway_port) + " HTTP/1.0\r\n\r\n";
  if (!send_all(socket, View(reinterpret_cast<const uint8_t*>(request.data()), request.size()))) {
    return false;
  }
  const std::string head = receive_head(socket);
  return head.starts_with("HTTP/1.0 200") || head.starts_with("HTTP/1.1 200");
}

}  // namespace

Fd connect_through(ProxyProgram program, uint16_t gateway_port) {
  Fd socket = connect_tcp(kLoopback, kProxyPort);
  require(static_cast<bool>(socket), "connect to the proxy");
  const bool connected = program == ProxyProgram::kDante ? socks5_connect(socket, gateway_port)
                                                         : http_connect(socket, gateway_port);
  require(connected, "the proxy would not connect to the gateway");
  return socket;
}

// dir_ is declared before process_, so it exists when the configuration is written and outlives
// the server at destruction.
RealProxy::RealProxy(ProxyProgram program, bool wants_password)
    : program_(program),
      process_(program == ProxyProgram::kDante
                   ? dante_command(dir_, wants_password)
                   : tinyproxy_command(dir_, wants_password,
                                       program == ProxyProgram::kImpatientTinyproxy)) {
  const bool listens =
      eventually([] { return static_cast<bool>(connect_tcp(kLoopback, kProxyPort)); });
  require(listens, "start the proxy: " + process_.output());
}

size_t RealProxy::connects() const {
  const char* const mark =
      program_ == ProxyProgram::kDante ? "tcp/connect [" : "Established connection to host";
  return count_in(process_.output(), mark);
}

}  // namespace yrn::test
