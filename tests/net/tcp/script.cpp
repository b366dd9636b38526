#include "net/tcp/script.h"

#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn::test {

void Script::abort() const {
  set_option(fd, kSolSocket, kSoLinger, SockLinger{1, 0});
  SOCK_Close(fd);
}

void Script::reopen() {
  abort();
  peer_.take_sent();
  fd = open_stream();
  uint32_t on = 1;
  const SockAddrIn address = stack_endpoint(0, kNearPort);
  EXPECT_EQ(SOCK_Ioctl(fd, kFioNbio, &on), 0);
  EXPECT_EQ(SOCK_Bind(fd, &address, sizeof address), 0);
  g_tcp->iss = kNearIss;
  g_tcp->iss_secret.reset();
}

void Script::establish(uint16_t window) {
  EXPECT_EQ(connect_to_peer(fd, kFarPort), kEInProgress);
  play({kSyn | kAck, 0, 1, window});
  EXPECT_THAT(sent(), testing::ElementsAre("S 0", "A 1 ack 1"));
}

Bytes Script::packet(TcpFields fields) const {
  fields.seq += kFarIss;
  fields.ack += kNearIss;
  fields.source_port = kFarPort;
  fields.destination_port = kNearPort;
  return tcp_packet(kPeerAddress, kStackAddress, fields);
}

std::vector<TcpFields> Script::segments() {
  std::vector<TcpFields> all;
  for (const Bytes& bytes : peer_.take_sent()) {
    all.push_back(tcp_fields_of(bytes));
    all.back().seq -= kNearIss;
    all.back().ack -= kFarIss;
  }
  return all;
}

std::vector<std::string> Script::sent() {
  std::vector<std::string> lines;
  for (const TcpFields& segment : segments()) {
    std::string line;
    for (const auto& [flag, letter] :
         {std::pair{kSyn, 'S'}, {kFin, 'F'}, {kRst, 'R'}, {kAck, 'A'}, {kPsh, 'P'}, {kUrg, 'U'}}) {
      if (segment.flags & flag) line += letter;
    }
    line += ' ' + std::to_string(segment.seq);
    if (!segment.data.empty()) line += ':' + std::to_string(segment.seq + segment.data.size());
    if (segment.flags & kAck) line += " ack " + std::to_string(segment.ack);
    lines.push_back(line);
  }
  return lines;
}

std::vector<int> Script::sending_ticks(int count) {
  std::vector<int> ticks;
  for (int tick = 1; tick <= count; ++tick) {
    peer_.tick();
    if (!peer_.take_sent().empty()) ticks.push_back(tick);
  }
  return ticks;
}

// The list is in order of the addresses, so a listener comes before its connection.
TCPCB& Script::tcb() const { return *g_tcp->pcbs.inp_pstPrev->inp_pPpcb; }

void run_script(const std::function<void(Script& script, ScriptedPeer& peer)>& body) {
  ScriptedPeer peer;
  run_in_task([&] {
    const ExpectNoPoolLeak no_leak;
    Script script(peer);
    body(script, peer);
  });
}

}  // namespace yrn::test
