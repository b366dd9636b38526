// The gateway's own codec for MMTP control messages (docs/protocol.md).

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/wire.h"

namespace yrn::test {

// The value is the record's second byte. As the underlying type is fixed, a number not listed here
// is still a valid Msg, so a switch needs a path for it.
enum class Msg : uint8_t {
  kRegister = 1,
  kRegisterResponse = 2,
  kResume = 3,
  kResumeResponse = 4,
  kClose = 5,
  kCloseResponse = 6,
  kKeepAlive = 7,
  kNewKey = 200,
  kNewKeyResponse = 201,
  kCompressFlow = 202,
  kDecompressFlow = 203,
  kDecompressFlowAck = 204,
  kDecompressionError = 205,
  kSwitchMode = 206,
  kName = 213,
  kNameResponse = 214,
  kManagementPush = 217,
  kOtherPush = 218,
  kRegisterPort = 219,
  kUnregisterPort = 220,
  kRegisterPortResponse = 221,
  kUnregisterPortResponse = 222,
};

enum class Tag : uint16_t {
  kUser = 1,
  kPassword = 2,
  kResult = 3,
  kAddress = 4,
  kMask = 5,
  kKeepAlive = 6,
  kUdpKeepAlive = 7,
  kOsName = 200,
  kMode = 201,
  kUdpPort = 202,
  kSipPort = 203,
  kCipher = 204,
  kKey = 205,
  kIv = 206,
  kKeyCheck = 207,
  kFlowLifetime = 208,
  kFlowId = 209,
  kFlowPort = 210,
  kTypeOfService = 211,
  kSsrc = 212,
  kPayloadType = 213,
  kBypass = 215,
  kSegmentAddress = 216,
  kQueriedName = 219,
  kResolvedAddress = 220,
  kRemainingAttempts = 221,
  // Shares 221 with kAnsweredName: the message's type has to tell which is meant, and the two
  // cannot both be cases of one switch.
  kAnsweredName = 221,
  kTcpOverUdp = 222,
  kUserType = 224,
  kDevice = 225,
  kApplication = 230,
  kAlternativeDevice = 231,
  kPort = 232,
};

struct Message {
  struct Field {
    Tag tag;
    Bytes value;
  };

  Msg type{};
  uint64_t session = 0;
  uint32_t serial = 0;
  // Kept in wire order, duplicates included; lookups see just the first of a tag.
  std::vector<Field> fields;

  // Copies the value and returns this message for chaining. It may move the fields, so a pointer
  // from find must not be used after it.
  Message& add(Tag tag, View value);
  // Big-endian in `width` bytes: 5060 at width 2 becomes 13 C4.
  Message& add_number(Tag tag, size_t width, uint32_t value);

  // The first field with the tag.
  const Bytes* find(Tag tag) const;
  std::optional<uint32_t> number(Tag tag) const;
  std::optional<std::string> text(Tag tag) const;

  Bytes encode() const;
  // Strict: version 9, and exactly as many fields and bytes as the header counts.
  static std::optional<Message> decode(View record);
};

}  // namespace yrn::test
