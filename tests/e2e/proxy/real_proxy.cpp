#include "e2e/proxy/proxies.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

std::string tinyproxy_command(const TempDir& dir, bool wants_password, bool impatient) {
  std::string config = "Port " + std::to_string(kProxyPort) + "\nLogLevel Connect\n";
  if (impatient) config += "Timeout 5\n";
  if (wants_password)
    config += std::string("BasicAuth ") + kProxyUser + ' ' + kProxyPassword + '\n';
  write_file(dir / "config", config);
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
  hash.pop_back();
  write_file(dir / "passwd",
             std::string("root:x:0:0::/:/bin/false\n") + kProxyUser + ":x:1:1::/:/bin/false\n");
  write_file(dir / "shadow", kProxyUser + (':' + hash) + ":19000:0:99999:7:::\n");
  return "cd " + dir.path() +
         " && TMPDIR=. exec unshare --mount sh -c 'mount --bind passwd /etc/passwd && "
         "mount --bind shadow /etc/shadow && exec /usr/sbin/danted -f config -p pid'";
}

}  // namespace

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
