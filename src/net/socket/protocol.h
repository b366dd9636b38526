// What the socket layer and IP know of a protocol: its row of the protocol switch and the
// requests made through that row. Every slot is called inside the global section.

#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "base/bytes.h"
#include "net/socket/types.h"
#include "packet/mbuf.h"

namespace yrn {

struct DOMAIN_S;
struct IpHeader;
struct QuotedDatagram;
struct SOCKET_S;

enum class Pru : uint32_t {
  kAttach = 0,  // value: the protocol number
  kDetach = 1,
  kBind = 2,  // address
  kListen = 3,
  kConnect = 4,  // address
  kAccept = 5,   // name
  kDisconnect = 6,
  kShutdown = 7,
  kReceived = 8,  // value: the receive flags
  kSend = 9,      // data, and address and control when the caller gave them
  kAbort = 10,
  kControl = 11,  // value: the ioctl command; argument
  kSense = 12,
  kReceiveOob = 13,  // value: kMsgPeek or 0; oob_byte
  kSendOob = 14,     // as kSend
  kSockAddr = 15,    // name
  kPeerAddr = 16,    // name
  kConnect2 = 17,    // argument: the other socket
  kFastTimer = 18,
  kSlowTimer = 19,  // value: the timer's index
  kProtoReceive = 20,
  kProtoSend = 21,
  kUnbind = 22,  // address
};

// One user request with its arguments. Packets that the protocol does not take go with it.
struct UserRequest {
  Pru code;
  PacketPtr data{};
  const SockAddrIn* address = nullptr;
  PacketPtr control{};
  uintptr_t value = 0;
  void* argument = nullptr;
  SockAddrIn* name = nullptr;   // receives an address
  uint8_t* oob_byte = nullptr;  // receives the urgent byte
};

// One setting or reading of a socket option.
class SocketOption {
 public:
  static constexpr size_t kLargestAnswer = 44;

  static SocketOption to_get(int32_t level, uint32_t name) { return {level, name, false, {}}; }

  // `value` is empty when the caller passed a null pointer; it must outlive the request.
  static SocketOption to_set(int32_t level, uint32_t name, std::optional<ByteView> value) {
    return {level, name, true, value};
  }

  int32_t level() const { return level_; }
  uint32_t name() const { return name_; }
  bool is_set() const { return is_set_; }
  const std::optional<ByteView>& value() const { return value_; }

  // The start of the value, when there is one that holds at least a T.
  template <typename T>
  std::optional<T> at_least() const {
    if (!value_ || value_->size() < sizeof(T)) return std::nullopt;
    T result;
    std::memcpy(&result, value_->data(), sizeof(T));
    return result;
  }

  // The value, when there is one of exactly the size of a T.
  template <typename T>
  std::optional<T> exactly() const {
    return value_ && value_->size() == sizeof(T) ? at_least<T>() : std::nullopt;
  }

  // Answer a reading. Both return 0, the result of the request.
  int32_t reply_bytes(ByteView bytes) {
    answer_length_ = std::min(bytes.size(), answer_.size());
    std::copy_n(bytes.begin(), answer_length_, answer_.begin());
    return 0;
  }
  template <typename T>
  int32_t reply(const T& answer) {
    static_assert(sizeof(T) <= kLargestAnswer);
    return reply_bytes({reinterpret_cast<const uint8_t*>(&answer), sizeof(T)});
  }

  ByteView answer() const { return {answer_.data(), answer_length_}; }

 private:
  SocketOption(int32_t level, uint32_t name, bool is_set, std::optional<ByteView> value)
      : level_(level), name_(name), is_set_(is_set), value_(value) {}

  int32_t level_;
  uint32_t name_;
  bool is_set_;
  std::optional<ByteView> value_;
  std::array<uint8_t, kLargestAnswer> answer_{};
  size_t answer_length_ = 0;
};

// The commands of control input: what an ICMP report says about a destination.
inline constexpr int32_t PRC_QUENCH = 4;
inline constexpr int32_t PRC_MSGSIZE = 5;
inline constexpr int32_t PRC_HOSTDEAD = 6;
inline constexpr int32_t PRC_HOSTUNREACH = 7;
inline constexpr int32_t PRC_UNREACH_NET = 8;
inline constexpr int32_t PRC_UNREACH_HOST = 9;
inline constexpr int32_t PRC_UNREACH_PROTOCOL = 10;
inline constexpr int32_t PRC_UNREACH_PORT = 11;
inline constexpr int32_t PRC_UNREACH_NEEDFRAG = 12;
inline constexpr int32_t PRC_UNREACH_SRCFAIL = 13;
inline constexpr int32_t PRC_REDIRECT_NET = 14;
inline constexpr int32_t PRC_REDIRECT_HOST = 15;
inline constexpr int32_t PRC_REDIRECT_TOSNET = 16;
inline constexpr int32_t PRC_REDIRECT_TOSHOST = 17;
inline constexpr int32_t PRC_TIMXCEED_INTRANS = 18;
inline constexpr int32_t PRC_TIMXCEED_REASS = 19;
inline constexpr int32_t PRC_PARAMPROB = 20;
inline constexpr int32_t PRC_LAST = 21;

constexpr bool is_redirect(int32_t command) {
  return command >= PRC_REDIRECT_NET && command <= PRC_REDIRECT_TOSHOST;
}

// The values of a sysctl request: where the old one goes and what the new one is.
struct SysCtlValues {
  void* old_value = nullptr;
  uint32_t* old_length = nullptr;
  const void* new_value = nullptr;
  uint32_t new_length = 0;
};

// Bits of `pr_sFlags`.
inline constexpr int16_t PR_ATOMIC = 0x1;        // each send is one record
inline constexpr int16_t PR_ADDR = 0x2;          // each record carries its sender's address
inline constexpr int16_t PR_CONNREQUIRED = 0x4;  // data move only on a connection
inline constexpr int16_t PR_WANTRCVD = 0x8;      // wants Pru::kReceived after every read

// One row of the protocol switch. An empty slot is null.
struct PROTOSW_S {
  int16_t pr_sType = 0;
  const DOMAIN_S* pr_pstDomain = nullptr;
  int16_t pr_sProtocol = 0;
  int16_t pr_sFlags = 0;
  void (*pr_pfInput)(PacketPtr packet, const IpHeader& ip) = nullptr;
  void (*pr_pfCtlInput)(int32_t command, const SockAddrIn& destination,
                        const QuotedDatagram* quoted) = nullptr;
  int32_t (*pr_pfCtlOutput)(SOCKET_S& socket, SocketOption& option) = nullptr;
  int32_t (*pr_pfUsrReq)(SOCKET_S& socket, UserRequest request) = nullptr;
  void (*pr_pfInit)() = nullptr;
  void (*pr_pfFastTimo)() = nullptr;
  void (*pr_pfSlowTimo)() = nullptr;
  void (*pr_pfDrain)() = nullptr;
  int32_t (*pr_pfSysCtl)(std::span<const int32_t> name, const SysCtlValues& values) = nullptr;
};

// A family of protocols.
struct DOMAIN_S {
  int32_t dom_iFamily = 0;
  const char* dom_szName = nullptr;
  void (*dom_pfInit)() = nullptr;
  const PROTOSW_S* dom_pstProtoSw = nullptr;
  const PROTOSW_S* dom_pstProtoSwEnd = nullptr;
  const DOMAIN_S* dom_pstNext = nullptr;
  int32_t dom_iRtOffset = 0;
  int32_t dom_iMaxRtKey = 0;
};

}  // namespace yrn
