// The gateway's web side, played by nginx on loopback: the key service
// of encrypted files, and the receiver of the watch log.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/web_server.h"

namespace yrn::test {

inline constexpr uint32_t kKeyCenter = 5;
inline constexpr uint32_t kKeyLifeSeconds = 600;
inline constexpr std::string_view kUploadAccepted = R"({"vgInfo":{"dc":null,"errorCode":"0"}})";

// 32 characters, different for each cycle.
std::string key_of_cycle(uint32_t cycle);
std::string key_reply(uint32_t cycle);

// Isolates the network, so make it before any thread. Starts in cycle 7, and accepts uploads.
class GatewaySite {
 public:
  GatewaySite();

  // Hands out this cycle's key from now on. Earlier ones can still be asked for.
  void begin_cycle(uint32_t cycle) const;
  // The answer to requests for a new key.
  void answer_key_requests(std::string_view body) const;
  void answer_uploads(std::string_view body) const;

  // The method and the target of each request so far, in order.
  std::vector<std::string> requests() const;
  // The bodies of all uploads so far, inflated.
  std::vector<std::string> uploads() const;

  const WebServer& server() const { return server_; }

 private:
  struct Isolation {
    Isolation() { isolate_network(); }
  } isolation_;
  WebServer server_;
};

}  // namespace yrn::test
