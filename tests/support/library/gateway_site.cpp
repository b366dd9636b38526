/*
 * Plays the gateway's web side with files that nginx serves: changing an answer means replacing a
 * file, without a restart. Key requests map to files under keys, and uploads are kept as files in
 * an inbox. What clients asked and sent is read back from the access log and that inbox.
 */
#include "support/library/gateway_site.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <set>
#include <sstream>

namespace yrn::test {
namespace {

// A request with KeyFlag=2 and KeyCycle=7 gets the file keys/2-7, or a 404 if there is none.
// Upload bodies stay on disk after the request because of client_body_in_file_only.
constexpr const char* kLocations = R"(
location = /userkeyhandle.html { try_files /keys/$arg_KeyFlag-$arg_KeyCycle =404; }
location = /barrier { access_log off; return 204; }
location /mdm/ {
  if ($content_type != text/plain) { return 415; }
  client_body_in_file_only on;
  client_body_temp_path inbox;
  echo_read_request_body;
  echo_location /answer;
}
)";

std::string inflated(const std::string& body) {
  // Room for 4 MiB of text; a longer one makes uncompress fail, and with it the expectation.
  Bytes text(4 << 20);
  uLongf length = text.size();
  EXPECT_EQ(uncompress(text.data(), &length, to_bytes(body).data(), body.size()), Z_OK);
  return to_text({text.data(), length});
}

}  // namespace

std::string key_of_cycle(uint32_t cycle) { return to_hex(pattern(16, cycle)); }

std::string key_reply(uint32_t cycle) {
  std::ostringstream reply;
  reply << "<response><KeyIndex>3</KeyIndex><KeyCycle>" << cycle << "</KeyCycle><KeyCenter>"
        << kKeyCenter << "</KeyCenter><ExpireTime>" << kKeyLifeSeconds << "</ExpireTime><userkey>"
        << key_of_cycle(cycle) << "</userkey></response>";
  return reply.str();
}

GatewaySite::GatewaySite() : server_(kLocations) {
  begin_cycle(7);
  answer_uploads(kUploadAccepted);
}

// The reply is stored twice: as 1-0, which the next cycle overwrites, and under its own number,
// which stays for later requests.
void GatewaySite::begin_cycle(uint32_t cycle) const {
  answer_key_requests(key_reply(cycle));
  server_.put("keys/2-" + std::to_string(cycle), key_reply(cycle));
}

void GatewaySite::answer_key_requests(std::string_view body) const {
  server_.put("keys/1-0", body);
}

void GatewaySite::answer_uploads(std::string_view body) const { server_.put("answer", body); }

std::vector<std::string> GatewaySite::requests() const {
  // nginx logs a request after answering it, but before it turns to the next.
  const Fd barrier = connect_tcp(kLoopback, kHttpPort);
  // This location has its access log off, so the barrier does not show up among the requests.
  EXPECT_TRUE(send_all(barrier, to_bytes("GET /barrier HTTP/1.0\r\n\r\n")));
  receive_up_to(barrier);

  std::vector<std::string> targets;
  std::istringstream log(server_.access_log());
  for (std::string line; std::getline(log, line);)
    targets.push_back(line.substr(0, line.find(" HTTP/")));
  return targets;
}

std::vector<std::string> GatewaySite::uploads() const {
  // The set sorts by path, and nginx numbers its body files upwards, so the uploads come in order
  // of arrival.
  const std::set<std::filesystem::path> files(
      std::filesystem::directory_iterator(server_.path("../inbox")), {});
  std::vector<std::string> bodies;
  bodies.reserve(files.size());
  for (const auto& file : files) bodies.push_back(inflated(read_file(file)));
  return bodies;
}

}  // namespace yrn::test
