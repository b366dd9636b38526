// A real nginx, as the peer of the HTTP tests, the demo and the benchmark.
//
//   WebServer web(gateway.network());
//   web.put("hello.txt", "hello");  // http://intranet.corp.test/hello.txt
//
// Besides its files (gzipped on the fly below /gzip/, written by a PUT below /upload/), it serves:
//
//   /echo             the body of the request, whatever its method
//   /head             the request line and the headers, as they arrived
//   /connection       "<serial number of the connection> <requests on it so far>"
//   /peer             "<the client's address>:<port>"
//   /redirect?to=URL  a 302
//   /cookies          the request's Cookie header; sets `lasting=oat-biscuit` for an hour and
//                     `session=ginger-nut`
//   /slow?seconds=N   "first", and N seconds later "last"
//
// Every answer names the request's method in X-Method.

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/network.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn::test {

inline constexpr uint16_t kHttpPort = 80;
// Both show a certificate from the test CA for kPrivateHostName, kPrivateHost and 127.0.0.1. The
// second demands one from the same CA, and names its subject in X-Client.
inline constexpr uint16_t kHttpsPort = 443;
inline constexpr uint16_t kClientCertificatePort = 8443;

// One process, which dies with the thread that made it. It is listening when the constructor ends.
class WebServer {
 public:
  // `locations` is more configuration for each server block.
  explicit WebServer(const NetworkNamespace& network, const std::string& locations = "");
  // In the calling thread's network, which must be an isolated one.
  explicit WebServer(const std::string& locations = "");

  // Where the file served as "/<name>" lies, and a way to make it.
  std::string path(std::string_view name) const;
  void put(std::string_view name, std::string_view content) const;

  // One line for each request that has ended: "GET /hello.txt HTTP/1.1 200".
  std::string access_log() const;

 private:
  void start(const std::string& locations);

  TempDir dir_;
  std::optional<Process> nginx_;
};

}  // namespace yrn::test
