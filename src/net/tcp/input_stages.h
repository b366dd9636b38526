// The stages through which TCP input takes a segment, by the file that holds them.

#pragma once

#include "net/tcp/connection.h"
#include "net/tcp/segment.h"

namespace yrn {

// What is to become of a segment after a stage.
enum class Verdict {
  kGoOn,
  kDone,  // the only verdict after which the connection may be gone
  kAcknowledge,
  kReset,
  kResetAndAbort,
};

// ---- input_handshake.cpp

// Refuses a segment whose signature is wrong, and takes over the options of any other.
Verdict TCP_DoOptions(TCPCB& tcb, Segment& segment);

// A segment for a listener. Gives the connection that it has opened, or null.
TCPCB* open_passively(TCPCB& listener, Segment& segment);
// A segment for a connection that has sent its SYN and had no answer.
Verdict take_answer_to_syn(TCPCB& tcb, Segment& segment);
// Leaves what follows the SYN that one of those two has taken.
Verdict trim_after_syn(TCPCB& tcb, Segment& segment);
// The last segment of the handshake.
Verdict take_ack_of_syn(TCPCB& tcb, Segment& segment);

// ---- input_sequence.cpp

Verdict refuse_old_timestamp(TCPCB& tcb, Segment& segment);
Verdict trim_duplicate(TCPCB& tcb, Segment& segment);
Verdict refuse_data_after_close(TCPCB& tcb, Segment& segment);
Verdict trim_to_window(TCPCB& tcb, Segment& segment);
Verdict record_timestamp(TCPCB& tcb, Segment& segment);
Verdict take_reset(TCPCB& tcb, Segment& segment);
Verdict refuse_syn(TCPCB& tcb, Segment& segment);

// ---- input_acks.cpp

// Times the round trip and frees what a new acknowledgement covers. True when it covers the FIN.
bool release_acknowledged(TCPCB& tcb, const Segment& segment);
Verdict take_acknowledgement(TCPCB& tcb, Segment& segment);
Verdict take_window(TCPCB& tcb, Segment& segment);

// ---- input_data.cpp

// Gives the socket a segment that is next in an established stream with no gaps.
void TCP_ReassInOrder(TCPCB& tcb, Segment& segment);
// Gives the socket the queued segments that have become next. True when they end in a FIN.
bool deliver_queued(TCPCB& tcb);
// Tells a callback or asynchronous socket that the peer will send no more.
void announce_peer_close(SOCKET_S& socket);

Verdict take_urgent(TCPCB& tcb, Segment& segment);
Verdict take_data(TCPCB& tcb, Segment& segment);
Verdict take_fin(TCPCB& tcb, Segment& segment);

}  // namespace yrn
