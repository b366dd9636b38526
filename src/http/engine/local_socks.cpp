#include "http/engine/local_socks.h"

#include <array>
#include <cerrno>

#include "base/bytes.h"
#include "base/numbers.h"

namespace yrn {
namespace {

constexpr uint8_t kVersion = 5;
constexpr uint8_t kNoAuthentication = 0;
constexpr uint8_t kSucceeded = 0;
constexpr uint8_t kIpv4 = 1;
constexpr uint8_t kName = 3;
constexpr uint8_t kIpv6 = 4;
constexpr size_t kIpv6Size = 16;
constexpr size_t kLongestMessage = 262;

// Receives until `parse` finds a whole message. libcurl sends no more until it has the answer.
template <typename Parse>
bool receive_message(int stream, const Alarm& alarm, Parse parse) {
  std::array<uint8_t, kLongestMessage> buffer{};
  size_t size = 0;
  while (!alarm.hung_up()) {
    const int count = host::receive_bytes(stream, std::span(buffer).subspan(size), nullptr);
    if (count == -EAGAIN) {
      alarm.sleep(kNoDeadline, {.descriptor = stream, .readable = true});
      continue;
    }
    if (count <= 0) break;
    size += count;
    ByteReader message(bytes_at(buffer.data(), size));
    parse(message);
    if (message.ok()) return true;
  }
  return false;
}

// So short an answer always fits the empty stream.
bool answer(int stream, ByteView message) {
  return host::send_bytes(stream, message, nullptr) == static_cast<int>(message.size());
}

void skip_greeting(ByteReader& message) {
  message.skip(sizeof kVersion);
  message.skip(message.u8());
}

// An IPv6 address, which the tunnel cannot carry, gives an empty host.
Destination parse_request(ByteReader& message) {
  constexpr size_t kVersionCommandAndReserved = 3;
  message.skip(kVersionCommandAndReserved);
  Destination destination;
  const uint8_t type = message.u8();
  if (type == kIpv4) destination.host = VOS_IpAddrToStr(message.be32());
  if (type == kName) destination.host = text_of(message.bytes(message.u8()));
  if (type == kIpv6) message.skip(kIpv6Size);
  destination.port = message.be16();
  return destination;
}

}  // namespace

std::optional<Destination> read_destination(int stream, const Alarm& alarm) {
  Destination destination;
  const auto take_request = [&](ByteReader& message) { destination = parse_request(message); };
  const bool complete = receive_message(stream, alarm, skip_greeting) &&
                        answer(stream, std::array{kVersion, kNoAuthentication}) &&
                        receive_message(stream, alarm, take_request);
  return complete ? std::optional(destination) : std::nullopt;
}

bool confirm_destination(int stream) {
  // The bound address and port, which libcurl ignores, are left zero.
  constexpr std::array<uint8_t, 10> kReply{kVersion, kSucceeded, 0, kIpv4};
  return answer(stream, kReply);
}

}  // namespace yrn
