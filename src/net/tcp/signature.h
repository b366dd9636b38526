// The MD5 signature option (RFC 2385). A connection that has a key signs all it sends and takes
// only what is signed with that key; one without takes nothing that is signed.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/md5.h"
#include "net/ip/checksum.h"
#include "net/tcp/connection.h"
#include "net/tcp/segment.h"

namespace yrn {

// No bytes remove the key. Gives 0, kEInval for 256 bytes or more, or kENoBufs.
int32_t set_md5_key(TCPCB& tcb, ByteView key);

// The signature of a segment that is to be sent.
Md5Digest TCP_Md5Digest(const Md5Key& key, const PseudoHeader& pseudo, const TcpHeader& header,
                        const MBUF_S& data);

// Whether the connection may take the segment, which must be as it came. A refusal is counted and
// logged, unless the segment has no options at all.
bool check_signature(const TCPCB& tcb, const Segment& segment);

}  // namespace yrn
