// A telnet connection as seen from the wire: the TCP segments of port 23 taken out of IP packets,
// each direction's bytes put back in sequence order, and the telnet commands found in them.

#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pattern.h"
#include "support/wire.h"

namespace yrn::test {

inline constexpr uint16_t kTelnetPort = 23;
// What the server sends first: WILL ECHO three times, WILL SGA, DO TTYPE, DO NAWS.
inline const Bytes kOpening = {255, 251, 1, 255, 251, 1,  255, 251, 1,
                               255, 251, 3, 255, 253, 24, 255, 253, 31};

struct TelnetSegment {
  static constexpr uint8_t kSyn = 0x02;
  uint8_t tos = 0;
  uint8_t flags = 0;
  uint32_t sequence = 0;
  Bytes payload;
};

// The segment of an IPv4 packet whose source port (`from_server`) or destination port is 23.
inline std::optional<TelnetSegment> telnet_segment(View packet, bool from_server) {
  if (packet.size() < 20 || (packet[0] >> 4) != 4 || packet[9] != 6) return std::nullopt;
  const size_t header = (packet[0] & 0xF) * 4U;
  const size_t total = std::min<size_t>(packet.size(), (packet[2] << 8) | packet[3]);
  if (total < header + 20) return std::nullopt;
  const View tcp = packet.subspan(header, total - header);
  const uint16_t port = from_server ? (tcp[0] << 8) | tcp[1] : (tcp[2] << 8) | tcp[3];
  if (port != kTelnetPort) return std::nullopt;
  const size_t offset = (tcp[12] >> 4) * 4U;
  if (offset > tcp.size()) return std::nullopt;
  const uint32_t sequence = (uint32_t{tcp[4]} << 24) | (tcp[5] << 16) | (tcp[6] << 8) | tcp[7];
  return TelnetSegment{packet[1], tcp[13], sequence, Bytes(tcp.begin() + offset, tcp.end())};
}

// The bytes of one direction in sequence order, each once however often it was sent.
inline Bytes telnet_stream(const std::vector<TelnetSegment>& segments) {
  constexpr size_t kStreamGapMax = 1 << 20;
  uint32_t first = 0;
  for (const TelnetSegment& segment : segments) {
    if ((segment.flags & TelnetSegment::kSyn) != 0) first = segment.sequence + 1;
  }
  Bytes all;
  for (const TelnetSegment& segment : segments) {
    const size_t at = segment.sequence - first;
    if (segment.payload.empty() || at > all.size() + kStreamGapMax) continue;
    all.resize(std::max(all.size(), at + segment.payload.size()));
    std::ranges::copy(segment.payload, all.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return all;
}

// The telnet commands of a stream, each from its IAC to the end of its option or sub-negotiation.
inline std::vector<Bytes> negotiation_of(const Bytes& stream) {
  std::vector<Bytes> commands;
  for (size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] != 255 || i + 1 >= stream.size()) continue;
    size_t end = i + 2;
    if (stream[i + 1] >= 251) end = i + 3;
    if (stream[i + 1] == 250) {
      while (end + 1 < stream.size() && !(stream[end] == 255 && stream[end + 1] == 240)) ++end;
      end += 2;
    }
    end = std::min(end, stream.size());
    commands.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(i),
                          stream.begin() + static_cast<std::ptrdiff_t>(end));
    i = end - 1;
  }
  return commands;
}

inline size_t occurrences(const Bytes& bytes, std::string_view part) {
  const std::string text(bytes.begin(), bytes.end());
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The client's answer with its terminal type, and the server's ask for it.
inline constexpr std::string_view kXtermIs("\xFF\xFA\x18\0XTERM\xFF\xF0", 11);
inline constexpr std::string_view kTypeAsk("\xFF\xFA\x18\x01\xFF\xF0", 6);

// True once the client has answered every ask for its type, twice at least (the server takes a
// type when it comes twice running), and given up its window size.
inline bool telnet_type_settled(const Bytes& from_server, const Bytes& from_client) {
  const size_t answers = occurrences(from_client, kXtermIs);
  return answers >= 2 && answers == occurrences(from_server, kTypeAsk) &&
         occurrences(from_client, "\xFF\xFC\x1F") > 0;
}

// The negotiation of a whole session whose client named "XTERM" and typed `command` once the
// type was settled: the opening, at most two asks for the type and a DONT for each way the client
// spoke of its window size, and no telnet command from either side after the command.
inline void expect_settled_negotiation(const Bytes& from_server, const Bytes& from_client,
                                       std::string_view command) {
  ASSERT_GE(from_server.size(), kOpening.size());
  EXPECT_EQ(Bytes(from_server.begin(), from_server.begin() + 18), kOpening);
  const Bytes ask(kTypeAsk.begin(), kTypeAsk.end());
  const Bytes dont_naws = {255, 254, 31};
  std::vector<Bytes> answers = negotiation_of(from_server);
  answers.erase(answers.begin(), answers.begin() + 6);
  const auto asks = std::ranges::count(answers, ask);
  EXPECT_GE(asks, 1);
  EXPECT_LE(asks, 2);
  EXPECT_EQ(std::ranges::count(answers, dont_naws) + asks, static_cast<long>(answers.size()));
  const std::string typed(from_client.begin(), from_client.end());
  EXPECT_NE(typed.find(kXtermIs), std::string::npos) << to_hex(from_client);
  const size_t at = typed.find(command);
  ASSERT_NE(at, std::string::npos) << to_hex(from_client);
  EXPECT_EQ(typed.find('\xFF', at), std::string::npos) << to_hex(from_client);
  const std::string shown(from_server.begin(), from_server.end());
  const size_t echo = shown.find(command);
  ASSERT_NE(echo, std::string::npos) << to_hex(from_server);
  EXPECT_EQ(shown.find('\xFF', echo), std::string::npos) << to_hex(from_server);
}

}  // namespace yrn::test
