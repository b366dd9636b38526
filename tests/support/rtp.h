// RTP packets, as the payload of a datagram.

#pragma once

#include "support/wire.h"

namespace yrn::test {

struct RtpFields {
  uint8_t flags = 0x80;         // version, padding, extension and CSRC count
  uint8_t marker_and_type = 8;  // of the payload
  uint16_t sequence = 1;
  uint32_t ssrc = 0x5eed5eed;
  size_t payload_size = 160;
};

inline Bytes rtp(const RtpFields& fields = {}) {
  Bytes bytes{fields.flags, fields.marker_and_type};
  put_be(bytes, 2, fields.sequence);
  put_be(bytes, 4, fields.sequence * 0x01010101U);  // the timestamp
  put_be(bytes, 4, fields.ssrc);
  put(bytes, pattern(fields.payload_size, fields.sequence));
  return bytes;
}

}  // namespace yrn::test
