// IP input into live TCP, UDP and raw sockets, between socket calls, ticks and failing allocations.
//
// Packets are made sound and then damaged, and TCP's numbers are relative to where a connection
// stands, so that inputs get past the first checks. Every byte of a stream is a function of its
// position: a byte that is lost, doubled or misplaced shows, in either direction.

#include <array>
#include <map>
#include <optional>

#include "diagnostics/probe_socket.h"
#include "fuzz/harness.h"
#include "net/iface/stack_interface.h"
#include "net/ip/control_block.h"
#include "net/ip/domain.h"
#include "net/ip/header.h"
#include "net/ip/reassembly.h"
#include "net/socket/calls.h"
#include "net/tcp/connection.h"
#include "net/tunnel_input.h"
#include "packet/queues.h"
#include "support/crafted.h"
#include "support/library/pool.h"
#include "support/library/stack.h"

namespace yrn::test {
namespace {

// Stored inputs hold these by number, modulo kCount, so a new member belongs to the end if old
// inputs are to keep most of their meaning.
enum class Do : uint8_t {
  // The network. `kEnvelope` and `kDamage` change the next packet; after `kHold` it is kept back,
  // and arrives by `kFragment`.
  kSegment,
  kDatagram,
  kIcmp,
  kIcmpAboutLastSent,
  kOtherProtocol,
  kEnvelope,
  kDamage,
  kHold,
  kFragment,
  // The application.
  kOpen,
  kConnect,
  kAccept,
  kSend,
  kReceive,
  kShutdown,
  kClose,
  kOption,
  kCallBack,
  // The host.
  kTick,
  kStarve,
  kAbandon,  // all sockets are closed, and the peer says no more
  kCount
};

// Both lie just below the wrap.
constexpr uint32_t kNearIss = UINT32_MAX - 70000;
// The peer's stream crosses the wrap early: the byte at position 2001 has sequence number 0.
constexpr uint32_t kFarIss = UINT32_MAX - 2000;

constexpr std::array<uint16_t, 4> kNearPorts{2000, 2001, 2002, 2003};
// The first is also the port to which send() addresses its datagrams.
constexpr std::array<uint16_t, 4> kFarPorts{80, 81, 82, 0};
constexpr uint32_t kGroup = ipv4(224, 1, 2, 3);
// Inputs choose by index, so the order matters to the seeds: the envelope "01 03" goes from the
// peer to the group.
constexpr std::array kAddresses{kStackAddress, kPeerAddress, kStackAddress | ~kStackMask, kGroup,
                                kIpBroadcast,  kLoopback,    ipv4(192, 168, 7, 7),        0U};
// A raw socket listens for it. The seeds write it as 63, in hex.
constexpr uint8_t kOtherProtocol = 99;
// Calls name the descriptors 1 to 8, open or not, so operand 00 means descriptor 1.
constexpr int32_t kSockets = 8;
constexpr size_t kLargestPayload = 16000;

struct Option {
  int32_t level;
  uint32_t name;
};
// Chosen by index, as in the seeds: 0b is the MD5 key, 0e the joining of a group.
constexpr auto kOptions = std::to_array<Option>({
    {kSolSocket, kSoRcvBuf},
    {kSolSocket, kSoSndBuf},
    {kSolSocket, kSoKeepAlive},
    {kSolSocket, kSoSetKeepAlive},
    {kSolSocket, kSoOobInline},
    {kSolSocket, kSoLinger},
    {kSolSocket, kSoReuseAddr},
    {kSolSocket, kSoBroadcast},
    {kSolSocket, kSoRcvLoWat},
    {kLevelTcp, kTcpNoDelay},
    {kLevelTcp, kTcpMaxSeg},
    {kLevelTcp, kTcpMd5Key},
    {kLevelIp, kIpOptions},
    {kLevelIp, kIpRecvDstAddr},
    {kLevelIp, kIpAddMembership},
    {kLevelIp, kIpDropMembership},
});

// What a stream holds from `position` on; its SYN is at 0.
Bytes stream_bytes(uint32_t position, size_t count) {
  // Not a divisor of any usual buffer or segment size, so data shifted by such a size does not
  // match by chance.
  constexpr size_t kPeriod = 251;
  static const Bytes endless = [] {
    // Long enough for any start within the period and up to UINT16_MAX bytes from there, which is
    // the most a caller may ask for.
    Bytes bytes(kPeriod + UINT16_MAX);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = i % kPeriod;
    return bytes;
  }();
  // 2^32 is no multiple of 251, so the pattern jumps where the sum wraps. The shift moves that
  // jump to position 2^31; around the start it runs smoothly, with 186 just before position 0, 187
  // at it and 188 at the first data byte.
  const uint32_t half_way = 1U << 31;  // puts the seam of the numbers far from the start
  const auto first = endless.begin() + (position + half_way) % kPeriod;
  return {first, first + count};
}

// Mostly small, of either sign, and now and then anywhere.
uint32_t distance(Input& in) {
  // Sign-extended, so ffff means one back.
  const auto units = static_cast<uint32_t>(static_cast<int16_t>(in.u16()));
  const uint8_t scale = in.u8();
  // From 0xE0 on, the scale shifts by its low five bits: 0001 with scale f0 gives 65536. Operands
  // that are missing read as 0 and give no distance.
  return scale < 0xE0 ? units : units << (scale % 32);
}

// Padded with zeros to whole 32-bit words, the unit of a header's length: 5 bytes become 8.
Bytes header_options(Input& in) {
  Bytes options = in.copy(kIpMaxOptionsSize);
  options.resize((options.size() + 3) / 4 * 4);
  return options;
}

// What ping and traceroute do with a packet from a raw socket.
void parse_as_probe_reply(View packet) {
  const Bytes copy(packet.begin(), packet.end());
  if (const auto icmp = parse_icmp_packet(copy)) parse_quoted_datagram(icmp->body);
}

// The list is a ring through its head, and empty when the head is its own neighbour.
bool has_connections() { return g_tcp->pcbs.inp_pstNext != &g_tcp->pcbs; }

// Plays the peer, the application and the clock for one input. Packets go in through input(), and
// what the stack sends comes back through stack_sent(), which keeps the numbers that the next
// segments build on.
class Scene {
 public:
  Scene() {
    // The stack is global and outlives the scene. Fixed starting values make an input behave the
    // same whatever ran before it.
    g_tcp->iss = kNearIss;
    g_tcp->iss_secret.reset();
    g_tcp->now = 0;
    g_tcp->settings.do_rfc1323 = false;
  }

  ~Scene() {
    // Allocations must work again before the clean-up. All that the input left, down to packets
    // still queued, has to go back before run_one compares the pool's count.
    starvation_.reset();
    SOCK_ReleaseTask();
    while (has_connections()) TCP_Drop(*g_tcp->pcbs.inp_pstNext->inp_pPpcb, 0);
    IP_Drain();
    run_queues();
  }

  void play(Do step, Input& in) {
    switch (step) {
      case Do::kSegment:
        return segment(in);
      case Do::kDatagram:
        return datagram(in);
      case Do::kIcmp:
      case Do::kIcmpAboutLastSent:
        return icmp(in, step == Do::kIcmpAboutLastSent);
      case Do::kOtherProtocol:
        return other_protocol(in);
      case Do::kEnvelope:
        return envelope(in);
      case Do::kDamage:
        next_.damage = in.rest();
        return;
      case Do::kHold:
        next_.held = true;
        return;
      case Do::kFragment:
        return fragment(in);
      case Do::kOpen:
        return open(in);
      case Do::kTick:
        return tick(in);
      case Do::kStarve:
        return starve(in);
      case Do::kAbandon:
        return abandon();
      default:
        // The first operand byte of these steps names the socket, and the rest belongs to the
        // call.
        return call(step, 1 + in.u8() % kSockets, in);
    }
  }

  // Repeats until no request is left, as one run may ask for another.
  static void run_queues() {
    while (take_schedule_request()) QUE_Schedule();
  }

  void stack_sent(View packet) {
    const Ipv4View ip{packet};
    expect(ip.whole() && ip.total_length() == packet.size(), "a packet has its stated length");
    // The low four bits of the first byte count 32-bit words, so 0x45 means 20 bytes.
    const size_t header_size = (packet[0] & 0xF) * 4;
    // Summed with its checksum field included, an intact header gives 0.
    expect(header_size <= packet.size() && checksum(packet.first(header_size)) == 0,
           "a packet has a sound header");
    // Kept for every protocol, and before the return below, because an ICMP step may quote it.
    last_sent_.assign(packet.begin(), packet.end());
    if (ip.protocol() != Ipv4View::kTcp || ip.is_fragment()) return;

    const IpFields ends{ip.source(), ip.destination(), Ipv4View::kTcp};
    // A fresh header without options replaces the real one before the segment is taken apart.
    const Bytes plain = ip_packet(ends, packet.subspan(header_size));
    stack_sent_segment(tcp_fields_of(plain), ends);
  }

 private:
  // One pair of ports, as the far end knows it.
  struct Flow {
    uint32_t far_next = kFarIss;
    uint32_t near_iss = 0;
    uint32_t near_next = 0;
  };
  // The counts are of stream bytes after the SYN, so the next byte in either direction has
  // position 1 + count.
  struct Socket {
    bool stream = false;
    uint32_t sent = 0;
    uint32_t received = 0;
  };
  struct NextPacket {
    IpFields ip{kPeerAddress, kStackAddress};
    Bytes damage;  // pairs of an offset and the bits to flip there
    bool held = false;
  };

  void stack_sent_segment(const TcpFields& segment, const IpFields& ends) {
    // Flows are told apart by ports alone, so traffic between other addresses must not touch them.
    if (ends.source != kStackAddress || ends.destination != kPeerAddress) return;
    Flow& flow = flows_[{segment.source_port, segment.destination_port}];
    const bool syn = (segment.flags & kSyn) != 0;
    if (syn) flow.near_iss = flow.near_next = segment.seq;
    // The SYN takes position 0. Adding `syn` puts the first data byte at 1, whether it travels
    // with the SYN or after it.
    expect(segment.data == stream_bytes(segment.seq + syn - flow.near_iss, segment.data.size()),
           "a segment holds the bytes that were written");
    // SYN and FIN each take one number. The FIN flag is the lowest bit, so the masked value itself
    // counts 1.
    const uint32_t end = segment.seq + syn + segment.data.size() + (segment.flags & kFin);
    // A retransmission ends earlier and must not move the mark back.
    if (seq_distance(flow.near_next, end) > 0) flow.near_next = end;
  }

  void segment(Input& in) {
    TcpFields fields{.source_port = in.one_of(kFarPorts),
                     .destination_port = in.one_of(kNearPorts)};
    // The same key as in stack_sent_segment: the stack's port first, then the peer's.
    Flow& flow = flows_[{fields.destination_port, fields.source_port}];
    fields.flags = in.u8();
    const bool syn = (fields.flags & kSyn) != 0;
    const size_t size = in.u16() % kLargestPayload;
    fields.window = in.u16();
    // With no distance, a SYN lies at the start of the stream, any other segment where the last
    // one in order ended, and the acknowledgement covers all that was sent.
    fields.seq = (syn ? kFarIss : flow.far_next) + distance(in);
    fields.ack = flow.near_next + distance(in);
    fields.urgent = in.u16();
    fields.options = header_options(in);
    fields.data = stream_bytes(fields.seq + syn - kFarIss, size);

    // Only a segment that lies in order moves the peer on. The seeds' data segment adds 512, while
    // an old or early one adds nothing.
    if (fields.seq == flow.far_next) flow.far_next += syn + size + (fields.flags & kFin);
    // A SYN with another number shifts the origin of the stream, and urgent data may leave it, so
    // receive() can no longer predict the bytes.
    if ((syn && fields.seq != kFarIss) || (fields.flags & kUrg) != 0) forged_input_ = true;
    // The envelope's addresses are needed here already, because the TCP checksum covers them.
    arrive(tcp_packet(next_.ip.source, next_.ip.destination, fields));
  }

  void datagram(Input& in) {
    const UdpEnds ends{next_.ip.source, in.one_of(kFarPorts), next_.ip.destination,
                       in.one_of(kNearPorts)};
    arrive(udp_packet(ends, stream_bytes(0, in.u16() % kLargestPayload)));
  }

  void icmp(Input& in, bool about_last_sent) {
    const uint8_t type = in.u8();
    const uint8_t code = in.u8();
    Bytes rest = in.copy(4);
    // The operand limits the quotation: 1c quotes 28 bytes, an IP header without options and the
    // first 8 after it.
    put(rest, about_last_sent ? Input(last_sent_).copy(in.u8()) : in.rest());
    arrive(ip_packet({.protocol = kIpProtocolIcmp}, icmp_message(type, code, rest)));
  }

  void other_protocol(Input& in) {
    // The protocol may be TCP's own number, which makes the payload a segment with any content.
    forged_input_ = true;
    const uint8_t protocol = in.u8();
    arrive(ip_packet({.protocol = protocol}, in.rest()));
  }

  void envelope(Input& in) {
    next_.ip.source = in.one_of(kAddresses);
    next_.ip.destination = in.one_of(kAddresses);
    next_.ip.options = header_options(in);
  }

  // Takes the protocol and the payload of `plain`.
  void arrive(Bytes plain) {
    // Taking next_ and clearing it makes envelope, damage and hold count for a single packet.
    NextPacket next = std::exchange(next_, {});
    next.ip.protocol = Ipv4View{plain}.protocol();
    // Correct only for a header without options, as the callers build it. The envelope's options
    // are added with the new header.
    Bytes payload(plain.begin() + Ipv4View::kHeaderSize, plain.end());
    if (next.held) {
      // A new identification keeps the fragments of this packet apart from those of the one held
      // before. It is copied to next.ip first, since the whole header is then replaced.
      ++held_ip_.id;
      next.ip.id = held_ip_.id;
      held_ip_ = next.ip;
      held_payload_ = std::move(payload);
    } else {
      input(ip_packet(next.ip, payload), Input(next.damage));
    }
  }

  // Sends a piece of the held packet, which may overlap others, come out of order or come twice.
  // The seed's datagram has 264 bytes: "0010 0100" sends those from 128 to the end, and "2000
  // 0090" then the first 144, with more to follow, which completes it.
  void fragment(Input& in) {
    constexpr size_t kUnit = 8;
    // Goes into the header as it stands: the flags, and the offset in units of 8 bytes.
    const uint16_t word = in.u16();
    const size_t offset = (word & kIpOffsetMask) * kUnit;
    Input payload(held_payload_);
    payload.take(offset);
    const size_t size = in.u16() % kLargestPayload;
    Bytes piece = payload.copy(size);
    // Beyond the held payload the piece is zeros of the full size, so fragments can reach past its
    // end.
    if (offset >= held_payload_.size()) piece.resize(size);

    const NextPacket next = std::exchange(next_, {});
    IpFields ip = held_ip_;
    ip.fragment = word;
    // 0 keeps the fragment with the held packet; anything else makes it part of another.
    ip.id += in.u8();
    // The first fragment keeps the options of the held packet, a later one gets those of the
    // latest envelope.
    if (offset > 0) ip.options = next.ip.options;
    input(ip_packet(ip, piece), Input(next.damage));
  }

  void input(Bytes packet, Input damage) {
    if (!damage.empty()) {
      forged_input_ = true;
      // Bit 1 seals the TCP checksum again, bit 2 leaves the IP header's as damaged, and bit 4
      // cuts the packet to the length in the upper five bits. a4 thus seals the header and keeps
      // 20 bytes.
      const uint8_t mends = damage.u8();
      while (!damage.empty()) {
        const size_t offset = damage.u8() % packet.size();
        packet[offset] ^= damage.u8();
      }
      // A seal needs room for both headers, at least 40 bytes.
      if ((mends & 1) != 0 && packet.size() >= 2 * Ipv4View::kHeaderSize) seal_tcp_segment(packet);
      if ((mends & 2) == 0) seal_ip_header(packet);
      // Comes last, so that the sealed header still states the full length.
      if ((mends & 4) != 0) packet.resize(std::min<size_t>(packet.size(), mends >> 3));
    }
    QUE_InputFromTunnel(packet);
  }

  void adopt(int32_t fd, bool stream) {
    if (fd < 0) return;
    uint32_t on = 1;
    // All runs in one thread, so a call that waited would never be woken.
    SOCK_Ioctl(fd, kFioNbio, &on);
    // Replaces the counts of an earlier socket with the same number.
    sockets_[fd] = {stream};
  }

  void open(Input& in) {
    constexpr auto kKinds =
        std::to_array<std::pair<int32_t, int32_t>>({{kSockStream, 0},
                                                    {kSockDgram, 0},
                                                    {kSockRaw, kIpProtocolIcmp},
                                                    {kSockRaw, kOtherProtocol}});
    const auto kind = in.one_of(kKinds);
    const SockAddrIn address = stack_endpoint(0, in.one_of(kNearPorts));
    const uint8_t backlog = in.u8();
    // The setting is the stack's own, so it also holds for connections of other sockets from here
    // on.
    g_tcp->settings.do_rfc1323 = in.u8() != 0;

    const int32_t fd = SOCK_Socket(kAfInet, kind.first, kind.second);
    adopt(fd, kind.first == kSockStream);
    const int32_t on = 1;
    // Must precede the bind: inputs may open several sockets on one port.
    SOCK_SetSockOpt(fd, kSolSocket, kSoReusePort, &on, sizeof on);
    SOCK_Bind(fd, &address, sizeof address);
    if (backlog != 0) SOCK_Listen(fd, backlog);
  }

  void call(Do step, int32_t fd, Input& in) {
    if (step == Do::kConnect) {
      const SockAddrIn address = stack_endpoint(kPeerAddress, in.one_of(kFarPorts));
      SOCK_Connect(fd, &address, sizeof address);
    } else if (step == Do::kAccept) {
      adopt(SOCK_Accept(fd, nullptr, nullptr), true);
    } else if (step == Do::kSend) {
      send(fd, in);
    } else if (step == Do::kReceive) {
      receive(fd, in);
    } else if (step == Do::kShutdown) {
      SOCK_Shutdown(fd, in.one_of(std::array{kShutSend, kShutReceive, kShutBoth}));
    } else if (step == Do::kClose) {
      SOCK_Close(fd);
    } else if (step == Do::kCallBack) {
      call_back(fd, in.u8());
    } else {
      set_option(fd, in);
    }
  }

  void send(int32_t fd, Input& in) {
    // An unknown descriptor gets an entry here, as a socket that is no stream.
    Socket& socket = sockets_[fd];
    const Bytes data = stream_bytes(1 + socket.sent, in.u16());
    const uint16_t flags = in.u8() & kMsgOob;
    const SockAddrIn to = stack_endpoint(in.one_of(kAddresses), kFarPorts[0]);
    // The stack's own address, which is also what a missing operand gives, stands for sending
    // without an address, as a connected datagram socket does.
    const int32_t sent = socket.stream || to.sin_addr == swap32(kStackAddress)
                             ? SOCK_Send(fd, data.data(), data.size(), flags)
                             : SOCK_SendTo(fd, data.data(), data.size(), flags, &to, sizeof to);
    // Only what the call took counts, so after a partial send the next one goes on at the right
    // byte.
    if (sent > 0) socket.sent += sent;
  }

  void receive(int32_t fd, Input& in) {
    Socket& socket = sockets_[fd];
    Bytes data(in.u16());
    const uint16_t flags = in.u8() & (kMsgOob | kMsgPeek);
    SockAddrIn from;
    Bytes control(in.u8());
    const SockIovec piece{data.data(), static_cast<uint32_t>(data.size())};
    SockMsgHdr message{&from, sizeof from,    &piece,
                       1,     control.data(), static_cast<int16_t>(control.size())};
    const int32_t count = SOCK_RecvMsg(fd, message, flags);
    if (count <= 0) return;
    data.resize(count);
    if (!socket.stream) return parse_as_probe_reply(data);
    if (forged_input_) return;
    expect(data == stream_bytes(1 + socket.received, count), "a stream gives the bytes that came");
    // Peeked bytes stay in the socket and come again with the next read.
    if ((flags & kMsgPeek) == 0) socket.received += count;
  }

  void set_option(int32_t fd, Input& in) {
    const Option option = in.one_of(kOptions);
    Bytes value = in.rest();
    if (option.name == kSoLinger) value = from_hex("01000000 00000000");  // any other would wait
    SOCK_SetSockOpt(fd, option.level, option.name, value.data(), value.size());
  }

  // With no buffer, the function is handed the packets themselves.
  void call_back(int32_t fd, uint8_t buffer_size) {
    forged_input_ = true;
    // The callback owns the packet and frees it through PacketPtr. A buffer is cut from the end of
    // callback_buffer_, so that a write past it leaves the allocation and the sanitizer sees it.
    // Bytes that go this way are not counted in `received`.
    SockCallbackRegistration registration{
        [](MBUF_S* packet, const SOCK_RECALLINFO_S*) { PacketPtr{packet}; },
        buffer_size == 0 ? nullptr : &*(callback_buffer_.end() - buffer_size), buffer_size};
    SOCK_Ioctl(fd, kFioBackCall, &registration);
  }

  static void tick(Input& in) {
    PF_FastTimo();
    // The seeds' 20 means 32 slow ticks, ff the most, 255.
    for (uint8_t count = in.u8(); count > 0; --count) PF_SlowTimo();
  }

  void starve(Input& in) {
    // Read in a statement of its own, as the order in which arguments are evaluated is not fixed.
    const uint8_t successes = in.u8();
    starvation_.reset();
    starvation_.emplace(successes, in.u8());
  }

  // Whatever state a peer has led it into, a connection must not hold its memory for ever.
  void abandon() {
    // Must stay above the longest end that the idle limits from set_up allow.
    constexpr int kLongestEndTicks = 6000;
    starvation_.reset();
    for (const auto& [fd, socket] : sockets_) SOCK_Close(fd);
    for (int ticks = 0; has_connections(); ++ticks) {
      expect(ticks < kLongestEndTicks, "a closed connection ends by itself");
      PF_FastTimo();
      PF_SlowTimo();
    }
  }

  std::map<std::pair<uint16_t, uint16_t>, Flow> flows_;
  std::map<int32_t, Socket> sockets_;
  NextPacket next_;
  // A fragment step before any hold thus sends zeros from the peer.
  IpFields held_ip_{kPeerAddress, kStackAddress};
  Bytes held_payload_;
  Bytes last_sent_;
  Bytes callback_buffer_ = Bytes(UINT8_MAX);
  bool forged_input_ = false;  // from then on a stream may rightly give other bytes
  std::optional<FailingAllocations> starvation_;
};

// The output hook is installed once and finds the current scene here. It is valid only during
// run(), so the stack must send nothing between inputs.
Scene* scene = nullptr;

void set_up() {
  require(IP_SetVirtualIfAddr(kStackAddress, kStackMask) == 0, "set the stack's address");
  tunnel_output().set([](ByteView packet, TunnelTraffic, uint32_t) {
    scene->stack_sent(packet);
    return TunnelAnswer::kTaken;
  });
  // Within reach of a few steps.
  g_tcp->settings.keep_idle = g_tcp->settings.max_persist_idle = 400;
  g_tcp->settings.max_idle = 300;
}

void run(Input input) {
  // Declared before the scene, so it lasts until the scene's destructor is done.
  const GlobalSection section;
  Scene current;
  scene = &current;
  for_each_step<Do>(input, [&](Do step, Input& operands) {
    current.play(step, operands);
    // Work that a step has queued is finished before the next step looks at the stack.
    Scene::run_queues();
  });
}

// Each fragment is in bounds, but the first one's options make the whole too long.
Bytes overlong_datagram_seed() {
  // 15864 data bytes and the UDP header make 15872, the size of each full piece. Four of them
  // reach 63488, and the last piece of 2027 ends at 65515. With a plain header that is 65535, just
  // allowed, but the first fragment's 4 bytes of options make it 65539.
  std::vector<Step<Do>> steps{
      {Do::kEnvelope, "01 00 01010100"}, {Do::kHold}, {Do::kDatagram, "00 00 3df8"}};
  for (const char* piece : {"2000 3e00", "27c0 3e00", "2f80 3e00", "3740 3e00", "1f00 07eb"}) {
    steps.emplace_back(Do::kFragment, piece);
  }
  return encode_steps(steps);
}

// A segment is: far port, near port, flags, size, window, two distances, urgent pointer, options.
std::vector<Bytes> seeds() {
  // The operands stop after the window, so both distances are 0 and the segment fits the
  // connection exactly.
  const Step<Do> syn_ack{Do::kSegment, "00 00 12 0000 ffff"};
  const Step<Do> ack{Do::kSegment, "00 00 10 0000 ffff"};
  const Step<Do> data{Do::kSegment, "00 00 18 0200 ffff"};
  const Step<Do> fin{Do::kSegment, "00 00 11 0000 ffff"};
  // f550 is -2736, so it acknowledges 2736 bytes less than the stack has sent.
  const Step<Do> duplicate{Do::kSegment, "00 00 10 0000 ffff 000000 f55000"};
  // Descriptor 1, up to 16384 bytes, no flags and 32 bytes of control data.
  const Step<Do> read{Do::kReceive, "00 4000 00 20"};
  const auto timed = [](const std::string& flags_and_size, const std::string& time) {
    // The timestamp option has 10 bytes: kind 8, length 0a, the time, whose last byte is the
    // argument, and an echo of 0. header_options pads it to 12.
    const std::string hex = "00 00" + flags_and_size + "ffff 000000 000000 0000 080a 000000" + time;
    return Step<Do>(Do::kSegment, (hex + "00000000").c_str());
  };
  Bytes long_echo = from_hex("08 00 00010001");
  put(long_echo, pattern(1600));
  return {
      // A connection made, through loss and a closed window to its end.
      encode_steps<Do>({{Do::kOpen},
                        {Do::kConnect},
                        syn_ack,
                        {Do::kSend, "00 4000"},
                        ack,
                        duplicate,
                        duplicate,
                        duplicate,
                        {Do::kSegment, "00 00 10 0100 ffff 010000"},
                        data,
                        read,
                        {Do::kIcmpAboutLastSent, "04 00 00000000 1c"},
                        {Do::kTick, "20"},
                        {Do::kSegment, "00 00 10 0000 0000"},
                        {Do::kShutdown},
                        {Do::kTick, "20"},
                        ack,
                        fin,
                        {Do::kTick, "ff"},
                        {Do::kAbandon}}),
      // One accepted, with options and urgent data.
      encode_steps<Do>({{Do::kOpen, "00 00 02 01"},
                        {Do::kOption, "00 02 01000000"},
                        {Do::kSegment,
                         "00 00 02 0000 ffff 000000 000000 0000"
                         "020405b4 01030302 0101080a 00000001 00000000"},
                        ack,
                        {Do::kAccept},
                        data,
                        {Do::kReceive, "01 0100"},
                        {Do::kSegment, "00 00 30 0010 ffff 000000 000000 0004"},
                        {Do::kReceive, "01 0001 01"},
                        {Do::kStarve, "02 01"},
                        {Do::kSend, "01 0100 01"},
                        fin,
                        {Do::kClose, "01"},
                        ack,
                        {Do::kAbandon}}),
      // Multicast and fragments.
      encode_steps<Do>({{Do::kOpen, "01"},
                        {Do::kOption, "00 0e e0010203 0a090002"},
                        {Do::kEnvelope, "01 03"},
                        {Do::kDatagram, "00 00 0040"},
                        {Do::kHold},
                        {Do::kDatagram, "00 00 0100"},
                        {Do::kFragment, "0010 0100"},
                        {Do::kFragment, "2000 0090"},
                        read,
                        {Do::kSend, "00 1000 00 01"},
                        {Do::kIcmpAboutLastSent, "03 03 00000000 1c"}}),
      // Raw sockets, and IP options.
      encode_steps<Do>({{Do::kOpen, "02"},
                        {Do::kOpen, "03"},
                        {Do::kEnvelope, "01 00 070704 00000000 440c0501 0000000000000000"},
                        {Do::kIcmp, "08 00 00010001 6869"},
                        {Do::kEnvelope, "01 00 830708 0a090001"},
                        {Do::kIcmp, "08 00 00010002"},
                        {Do::kIcmp, "00 00 00010001"},
                        {Do::kDamage, "00 01 10"},
                        {Do::kOtherProtocol, "63 6869"},
                        read,
                        {Do::kEnvelope, "07 04 94040000"},
                        {Do::kIcmp, "11 00 00010001 00000000"},
                        {Do::kSend, "01 0040 00 01"}}),
      // A broadcast to two sockets, and an error for a connected one.
      encode_steps<Do>({{Do::kOpen, "01"},
                        {Do::kOption, "00 0d 01000000"},
                        {Do::kOpen, "01"},
                        {Do::kCallBack, "01 10"},
                        {Do::kEnvelope, "01 02"},
                        {Do::kDatagram, "00 00 0040"},
                        read,
                        {Do::kConnect},
                        {Do::kSend, "00 0010"},
                        {Do::kIcmpAboutLastSent, "03 03 00000000 1c"}}),
      // Timestamps, one of them old, and then silence until the keep-alive gives up.
      encode_steps<Do>({{Do::kOpen, "00 00 00 01"},
                        {Do::kOption, "00 02 01000000"},
                        {Do::kConnect},
                        timed("12 0000", "10"),
                        {Do::kSend, "00 0100"},
                        timed("10 0010", "11"),
                        timed("10 0010", "01"),
                        {Do::kTick, "ff"},
                        {Do::kTick, "ff"},
                        {Do::kTick, "ff"}}),
      // Data and the FIN already in the SYN, beyond a small window.
      encode_steps<Do>({{Do::kOpen},
                        {Do::kOption, "00 00 00040000"},
                        {Do::kConnect},
                        {Do::kSegment, "00 00 13 0800 ffff"},
                        read}),
      // Reading is given up, and more comes.
      encode_steps<Do>(
          {{Do::kOpen}, {Do::kConnect}, syn_ack, data, {Do::kShutdown, "00 01"}, data, read}),
      // Reports about a connection that is being made.
      encode_steps<Do>({{Do::kOpen, "02"},
                        {Do::kOpen},
                        {Do::kConnect, "01"},
                        {Do::kIcmpAboutLastSent, "0b 00 00000000 1c"},
                        {Do::kTick, "60"},
                        {Do::kIcmpAboutLastSent, "03 01 00000000 1c"},
                        read}),
      overlong_datagram_seed(),
      // An echo with options, which goes back in fragments.
      encode_steps<Do>({{Do::kEnvelope, "01 00 070704 00000000 82040000"}, {Do::kIcmp, long_echo}}),
      // A signed connection.
      encode_steps<Do>({{Do::kOpen},
                        {Do::kOption, "00 0b 6b6579"},
                        {Do::kConnect},
                        {Do::kSegment,
                         "00 00 12 0000 ffff 000000 000000 0000"
                         "1312 00000000000000000000000000000000"}}),
      // Both sides open at once, and close at once.
      encode_steps<Do>({{Do::kOpen},
                        {Do::kOption, "00 03 0500 0200"},
                        {Do::kConnect},
                        {Do::kSegment, "00 00 02 0000 ffff"},
                        ack,
                        {Do::kTick, "ff"},
                        {Do::kShutdown},
                        {Do::kSegment, "00 00 11 0000 ffff 000000 ffff00"},
                        {Do::kSegment, "00 00 04"}}),
  };
}

}  // namespace

const FuzzTarget kFuzzTarget{seeds, set_up, run, true};

}  // namespace yrn::test
