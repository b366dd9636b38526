// Segments to and from the wire: a received one parsed into a record, and one to send given its
// headers and handed to IP.

#pragma once

#include <cstdint>
#include <optional>

#include "net/ip/header.h"
#include "net/socket/pcb.h"
#include "net/tcp/header.h"
#include "packet/mbuf.h"

namespace yrn {

// A received segment. Input trims it as it goes, and the fields follow.
struct Segment : TcpHeader {
  Endpoints ends;
  TcpOptions options;
  PacketPtr data;
  uint32_t length = 0;                  // the sequence numbers that the data take
  uint32_t peer_window = 0;             // `window` in bytes
  bool to_many = false;                 // it came as a broadcast or multicast
  bool frees_output = false;            // what it said may let waiting data leave
  std::optional<uint32_t> taken_out{};  // the number of the urgent byte, once it has left the data

  // Takes sequence numbers off the front. The data are the caller's to cut.
  void advance(uint32_t count) {
    seq += count;
    urgent = urgent > count ? urgent - count : 0;
    if (urgent == 0) clear(kUrg);
  }
  void cut_tail(uint32_t count) {
    MBUF_CutTail(*data, count);
    length -= count;
  }
};

// Checks the length, the checksum and the data offset; what fails is counted and freed.
std::optional<Segment> parse_segment(PacketPtr packet, const IpHeader& ip);

// A packet with room for `length` bytes of data and for all headers before them, or null.
PacketPtr make_segment_packet(uint32_t length);

// Sends data from make_segment_packet() on a connection; the header's ports and length are filled
// in. False when memory is short.
bool send_segment(const TCPCB& tcb, PacketPtr data, const TcpHeader& header,
                  const TcpOptions& options);

// Sends a bare header outside the flow of a connection, and touches none. `tcb`, if there is one,
// lends its window and its key.
void TCPRespond(const TCPCB* tcb, const Endpoints& ends, uint32_t ack, uint32_t seq, uint8_t flags);

// Resets whoever sent the segment, unless it is a reset itself or went to many.
void answer_with_reset(const TCPCB* tcb, const Segment& segment);

}  // namespace yrn
