// TLS records and UDP datagrams into the tunnel manager, from the login on: control messages, keys,
// RTP flows, detection and bypass, between the client's own sends, breaks and timers.
//
// The connections have no sockets. Datagrams are enciphered here, so that inputs get past the keys.

#include <array>
#include <thread>

#include "build_settings.h"
#include "fuzz/harness.h"
#include "host/openssl.h"
#include "host/parker.h"
#include "net/iface/stack_interface.h"
#include "net/ip/reassembly.h"
#include "net/ip/statistics.h"
#include "os/global_section.h"
#include "os/kernel/ipc.h"
#include "os/kernel/timers.h"
#include "packet/queues.h"
#include "support/gateway/gateway.h"
#include "support/library/pool.h"
#include "support/rtp.h"
#include "traffic/statistics.h"
#include "tunnel/crypto/packet_cipher.h"
#include "tunnel/link/connection.h"
#include "tunnel/link/link.h"
#include "tunnel/link/sockets.h"
#include "tunnel/manager/data_path.h"
#include "tunnel/manager/link_owner.h"
#include "tunnel/manager/login.h"
#include "tunnel/manager/names.h"
#include "tunnel/manager/ports.h"
#include "tunnel/manager/push.h"
#include "tunnel/manager/register_info.h"
#include "tunnel/manager/teardown.h"
#include "tunnel/udp/bypass_table.h"

namespace yrn::test {
namespace {

using namespace std::chrono_literals;

enum class Do : uint8_t {
  // The network. A datagram begins with a byte for its sender; one that is sealed has another for
  // its marks.
  kLogIn,
  kRecord,
  kMessage,      // its type, and for each field a tag, a size and the first four bytes
  kLengthen,     // fills the next packet up to a size, in either direction
  kOtherCipher,  // a new key with a true check block, for any cipher that OpenSSL knows
  kDatagram,
  kSealedDatagram,
  kBreak,
  // The client.
  kEndDetection,
  kSend,
  kAskName,
  kRegisterPort,
  // The host.
  kWait,
  kStarve,
  kCount
};

constexpr uint32_t kOwnAddress = kFirstClientAddress;
constexpr uint32_t kOtherClient = kFirstClientAddress + 1;
constexpr HostEndpoint kOwnLan{ipv4(192, 168, 0, 2), 9941};
constexpr std::array kSenders{HostEndpoint{ipv4(192, 0, 2, 7), 443},
                              HostEndpoint{ipv4(192, 168, 0, 3), 9942},
                              HostEndpoint{ipv4(192, 168, 0, 4), 9943}};
constexpr HostEndpoint kGateway = kSenders[0];
constexpr size_t kShortestSealed = 16;

IpcMailbox cmtm_mailbox;
LoginId login = kNoLogin;
bool name_outstanding = false;
size_t next_packet_size = 0;

Message acceptance(bool bypass, bool tcp_over_udp) {
  Message response{Msg::kRegisterResponse};
  response.add_number(Tag::kResult, 1, 0)
      .add_number(Tag::kAddress, 4, kOwnAddress)
      .add_number(Tag::kMask, 4, kPrivateMask)
      .add_number(Tag::kKeepAlive, 4, 30)
      .add_number(Tag::kUdpKeepAlive, 4, 30)
      .add_number(Tag::kUdpPort, 2, kGateway.port)
      .add_number(Tag::kSipPort, 2, 5060)
      .add_number(Tag::kFlowLifetime, 4, 10)
      .add_number(Tag::kFlowLifetime, 4, 10)
      .add_number(Tag::kTcpOverUdp, 4, tcp_over_udp)
      .add_number(Tag::kBypass, 4, bypass)
      .add_number(Tag::kSegmentAddress, 4, kFirstClientAddress)
      .add_number(Tag::kSegmentAddress, 4, kLastClientAddress)
      .add_number(Tag::kMask, 4, kPrivateMask);
  DataKey::numbered(0).describe_in(response, true);
  return response;
}

void run_packet_queues() {
  while (take_schedule_request()) QUE_Schedule();
}

void record_arrives(Bytes record) { link_owner().record_received(record); }

// Sound in form, with fields of any size: changes to the bytes of a record seldom get that far.
Message message_from(Input& in) {
  Message message{static_cast<Msg>(in.u8())};
  while (!in.empty()) {
    const auto tag = static_cast<Tag>(in.u8());
    const size_t size = in.u16() % (kMaxTlvLength + 2);
    Bytes value = in.copy(4);
    value.resize(size, 'x');
    message.add(tag, value);
  }
  return message;
}

Bytes packet_from(Input& in) {
  Bytes packet = in.rest();
  packet.resize(std::max(packet.size(), std::exchange(next_packet_size, 0)));
  return packet;
}

void register_for(uint16_t mode) {
  TunnelRegisterInfo info{.server_url = "192.0.2.7", .server_port = kGateway.port};
  info.tunnel_mode = mode;
  info.status_callback.plain = [](auto, auto) {};
  require(CMTM_SetRegisterInfo(info) == 0, "store the register information");
}

void log_in(uint8_t choices) {
  if (tunnel().stage != LoginStage::kRegistering) return;
  if ((choices & 1) != 0) register_for(YRN_TUNNEL_MODE_TLS);
  record_arrives(acceptance((choices & 2) == 0, (choices & 4) != 0).encode());
}

void change_cipher(uint8_t choice) {
  static const std::vector<const EVP_CIPHER*> ciphers = [] {
    constexpr int kNids = 2000;
    std::vector<const EVP_CIPHER*> all;
    for (int nid = 1; nid < kNids; ++nid) {
      if (const EVP_CIPHER* cipher = EVP_get_cipherbynid(nid)) all.push_back(cipher);
    }
    return all;
  }();
  const EVP_CIPHER* cipher = ciphers[choice % ciphers.size()];
  const Bytes key = pattern(EVP_MAX_KEY_LENGTH);
  const Bytes iv = pattern(EVP_MAX_IV_LENGTH);
  constexpr size_t kCheckSize = 32;
  Bytes check(2 * kCheckSize);  // some ciphers write more than they read
  std::ranges::copy(build_settings::kKeyCheckText, check.begin());
  const CipherContextPtr context(EVP_CIPHER_CTX_new());
  int length = 0;
  if (EVP_EncryptInit(context.get(), cipher, key.data(), iv.data()) == 1) {
    EVP_EncryptUpdate(context.get(), check.data(), &length, check.data(), kCheckSize);
  }
  record_arrives(Message{Msg::kNewKey}
                     .add_number(Tag::kCipher, 4, EVP_CIPHER_get_nid(cipher))
                     .add(Tag::kKey, key)
                     .add(Tag::kIv, iv)
                     .add(Tag::kKeyCheck, View(check).first(kCheckSize))
                     .encode());
}

Bytes sealed(Input& in) {
  static const std::array keys{DataKey::numbered(0), DataKey::numbered(1), DataKey::bypass()};
  const uint8_t marks = in.u8() & (kMarkBypass | kMarkSlotOne);
  Bytes packet = packet_from(in);
  if (packet.size() < kShortestSealed) packet.resize(kShortestSealed);
  return keys[(marks & kMarkBypass) != 0 ? 2 : marks != 0].seal(packet, marks);
}

void datagram_arrives(Input& in, bool seal) {
  const HostEndpoint sender = in.one_of(kSenders);
  Bytes datagram = seal ? sealed(in) : packet_from(in);
  const bool may_enter = !datagram.empty() && (datagram[0] & kMarkEnciphered) != 0 &&
                         (sender == kGateway || (datagram[0] & kMarkBypass) != 0);
  const uint32_t entered = g_stIpStat.received;
  link_owner().datagram_received(datagram, sender, sender == kGateway);
  run_packet_queues();
  expect(may_enter || g_stIpStat.received == entered, "no datagram enters without its key");
}

void break_connection(uint8_t how) {
  if (how % 3 == 0) {
    link_owner().tls_connection_lost();
    link_owner().send_resume_request();
  } else if (how % 3 == 1) {
    link_owner().udp_socket_lost();
    link_owner().udp_socket_renewed();
  } else {
    link_owner().udp_given_up();
  }
}

// An old gateway is asked one name at a time, and nobody would end the wait for the turn.
void ask_name(const Bytes& name) {
  const DnsResultCallback callback = [](const uint32_t*, void*) { name_outstanding = false; };
  if (name_outstanding || !tunnel_online()) return;
  name_outstanding = CMTM_API_SendDNSRequestMsg(text_of(name), callback, nullptr) == 0;
}

void wait(uint8_t seconds) {
  for (; seconds > 0; --seconds) {
    advance_monotonic_clock(1s);
    const Deadline now = MonotonicClock::now();
    while (next_timer_expiry().value_or(TimerExpiry{kNoDeadline}).due <= now) {
      std::this_thread::yield();
    }
    run_expired_timers(sock_timer_queue());
    link_owner().poll_pass_done();
  }
}

void play(Do step, Input& in, std::optional<FailingAllocations>& starvation) {
  switch (step) {
    case Do::kLogIn:
      return log_in(in.u8());
    case Do::kRecord:
      return record_arrives(packet_from(in));
    case Do::kMessage:
      return record_arrives(message_from(in).encode());
    case Do::kLengthen:
      next_packet_size = in.u16() % (kMaxRecordSize + 1);
      return;
    case Do::kOtherCipher:
      return change_cipher(in.u8());
    case Do::kDatagram:
      return datagram_arrives(in, false);
    case Do::kSealedDatagram:
      return datagram_arrives(in, true);
    case Do::kBreak:
      return break_connection(in.u8());
    case Do::kEndDetection:
      if (tunnel().stage == LoginStage::kDetecting) run_login_detection(login);
      return;
    case Do::kSend:
      CMTM_API_ProcPacketFromVsock(packet_from(in));
      return;
    case Do::kAskName:
      return ask_name(in.rest());
    case Do::kRegisterPort:
      (in.u8() % 2 == 0 ? CMTM_API_RegisterPort : CMTM_API_UnRegisterPort)(in.u16());
      return;
    case Do::kWait:
      return wait(in.u8() % 32);
    default:
      starvation.reset();
      const uint8_t successes = in.u8();
      starvation.emplace(successes, in.u8());
  }
}

// As the CMTM task leaves things once the register request is on its way.
void begin_login() {
  for (const ConnType type : {ConnType::kTls, ConnType::kUdp}) {
    CSWM_AddConnToCTX(std::make_unique<CswmConn>(type, kGateway));
  }
  link_owner().set_local_ip(kOwnLan.address);
  link_owner().set_local_port(kOwnLan.port);
  register_for(YRN_TUNNEL_MODE_UDP);
  tunnel().login = ++login;
  tunnel().wrong_address = false;
  tunnel().status = TunnelStatus::kConnecting;
  tunnel().error = YRN_TUNNEL_OK;
  tunnel().stage = LoginStage::kRegistering;
}

void end_tunnel() {
  CMTM_RestoreEnv(TunnelLock(), YRN_TUNNEL_ERR_DISABLED);
  expect(tunnel_offline() && !name_outstanding, "the tunnel ends, and its name requests with it");
  while (!cswm().connList.empty()) CSWM_DelConn(*cswm().connList.back());
  while (cmtm_mailbox.receive(kVosNoWait)) {
  }
  run_expired_timers(sock_timer_queue());
  stop_bypass_expiry();
  const GlobalSection section;
  IP_Drain();
}

void run(Input input) {
  require(start_bypass_expiry(), "start the bypass timer");
  begin_login();
  next_packet_size = 0;
  std::optional<FailingAllocations> starvation;
  for_each_step<Do>(input, [&](Do step, Input& operands) {
    play(step, operands, starvation);
    run_packet_queues();
  });
  starvation.reset();
  end_tunnel();
}

// A destroy pauses and a detection waits for its answer: neither is to take real time.
void skip_waits_of_this_thread() {
  std::thread([&parker = Parker::of_this_thread()] {
    for (;; std::this_thread::sleep_for(500us)) {
      if (parker.is_parked()) advance_monotonic_clock(8s);
    }
  }).detach();
}

void set_up() {
  require(cmtm_mailbox.open(kIpcCmtm, "CMTMQ", 128), "open the manager's mailbox");
  become_link_owner();
  cswm().running = true;
  require(learn_max_udp_packet_size(kNoHostSocket) != 0, "give the UDP channel its default size");
  g_ulStatisticSwitch = true;
  tunnel_output().set([](ByteView packet, TunnelTraffic, uint32_t) {
    CMTM_API_ProcPacketFromVsock(packet);
    return TunnelAnswer::kTaken;
  });
  const PushCallback ignore = [](const EncoderTLVInfo*, uint32_t) {};
  YRN_API_RegisterProcessFuction(ignore);
  YRN_API_SetKestramorMsgCallback(ignore);
  skip_waits_of_this_thread();

  // The interface keeps the address of the first login, in a block of the pool.
  run(Input(encode_steps<Do>({{Do::kLogIn}})));
}

Step<Do> record(const Message& message) { return {Do::kRecord, message.encode()}; }

Step<Do> datagram(uint8_t sender, uint8_t marks, View packet) {
  Bytes operands{sender, marks};
  put(operands, packet);
  return {Do::kSealedDatagram, operands};
}

Step<Do> detection_answer(uint8_t id) {
  return datagram(0, 0, udp_packet({kOwnAddress, 55300, kOwnAddress, 55300}, Bytes{0, 0, 0, id}));
}

Bytes refusal_seed() {
  return encode_steps<Do>(
      {record(Message{Msg::kRegisterResponse}
                  .add_number(Tag::kMode, 1, 1)
                  .add_number(Tag::kResult, 1, static_cast<uint8_t>(MmtpResult::kWrongPassword))
                  .add_number(Tag::kRemainingAttempts, 1, 2))});
}

// The UDP channel is tried anew after a resume, and given up when it stays silent.
Bytes resume_seed() {
  return encode_steps<Do>({{Do::kLogIn},
                           detection_answer(1),
                           {Do::kEndDetection},
                           {Do::kBreak},
                           {Do::kMessage, "04 03 0001 00000000 04 0004 0a4d0064 05 0004 ffffff00"},
                           {Do::kWait, "01"},
                           detection_answer(2),
                           {Do::kBreak, "01"},
                           {Do::kWait, "10"}});
}

Bytes control_seed() {
  Message new_key{Msg::kNewKey};
  DataKey::numbered(1).describe_in(new_key, true);
  return encode_steps<Do>({
      {Do::kLogIn, "01"},
      {Do::kAskName, to_bytes("host")},
      record(Message{Msg::kNameResponse}
                 .add(Tag::kAnsweredName, to_bytes("host"))
                 .add_number(Tag::kResolvedAddress, 4, kPrivateHost)),
      {Do::kRegisterPort, "00 1234"},
      {Do::kBreak},
      record(Message{Msg::kResumeResponse}
                 .add_number(Tag::kResult, 1, 0)
                 .add_number(Tag::kAddress, 4, kOwnAddress)
                 .add_number(Tag::kMask, 4, kPrivateMask)),
      record(Message{Msg::kRegisterPortResponse}
                 .add_number(Tag::kResult, 1, 0)
                 .add_number(Tag::kPort, 2, 0x1234)),
      record(new_key),
      {Do::kWait, "02"},
      detection_answer(1),
      datagram(0, kMarkSlotOne, udp_packet({kPrivateHost, 7, kOwnAddress, 7}, pattern(20))),
      record(Message{Msg::kManagementPush}.add_number(Tag::kUser, 4, 1)),
      {Do::kMessage, "da 01 0200"},
      {Do::kMessage, "c8 cc 0004 000001a3 cd 0040 00000000 ce 0010 00000000 cf 0020"},
      {Do::kAskName, to_bytes("other")},
      {Do::kMessage, "d6 dc 0004 0a4d0001"},
      record({Msg::kClose}),
  });
}

Bytes rtp_seed() {
  const RtpFields fields{.payload_size = 21};
  const RtpFlow out{7, {kOwnAddress, 4000, kPrivateHost, 4002}, fields.ssrc, 8};
  const RtpFlow in{8, {kPrivateHost, 4002, kOwnAddress, 4000}, fields.ssrc, 8};
  const Bytes compressed = in.compress(udp_packet(in.ends, rtp(fields)));
  return encode_steps<Do>({
      {Do::kLogIn},
      detection_answer(1),
      {Do::kEndDetection},
      record(out.announcement(Msg::kCompressFlow)),
      record(in.announcement(Msg::kDecompressFlow)),
      {Do::kSend, udp_packet(out.ends, rtp(fields))},
      datagram(0, 0, compressed),
      {Do::kLengthen, "0500"},
      datagram(0, 0, compressed),
      {Do::kOtherCipher, "50"},
      {Do::kSend, udp_packet(out.ends, rtp(fields))},
      {Do::kDatagram, "00 55 00 0a4d0001 0000 0000 0000 0000 0000 0000 0000 0000"},
      {Do::kStarve, "01 01"},
      {Do::kRecord, compressed},
      record(Message{Msg::kDecompressionError}
                 .add_number(Tag::kResult, 1, 201)
                 .add_number(Tag::kFlowId, 4, out.id)),
  });
}

Bytes bypass_seed() {
  const auto from_other = [](uint16_t port, const char* hex) {
    return udp_packet({kOtherClient, port, kOwnAddress, port}, from_hex(hex));
  };
  const Step<Do> send{Do::kSend, udp_packet({kOwnAddress, 7, kOtherClient, 7}, pattern(8))};
  const uint8_t marks = kMarkBypass | kMarkSlotOne;
  return encode_steps<Do>({
      {Do::kLogIn},
      detection_answer(1),
      {Do::kEndDetection},
      send,
      {Do::kWait, "01"},
      datagram(0, 0,
               from_other(55301,
                          "00000000 0a4d0065 0a4d0064 00000000 00000000 00000000"
                          "c0a80002 c0a80003 26d5 26d6")),
      {Do::kWait, "01"},
      datagram(1, marks,
               from_other(55302,
                          "00000000 00000001 0a4d0065 0a4d0064 0a4d0064 0a4d0065"
                          "c0a80003 c0a80002 26d6 26d5")),
      datagram(0, 0,
               from_other(55301,
                          "00000001 0a4d0065 0a4d0064 00000000 00000000 00000000"
                          "c0a80003 00000000 26d6 0000")),
      datagram(1, marks,
               from_other(55302,
                          "00000001 00000001 0a4d0065 0a4d0064 00000000 00000000"
                          "c0a80003 c0a80002 26d6 26d5")),
      send,
      datagram(1, marks, from_other(7, "6869")),
  });
}

std::vector<Bytes> seeds() {
  return {encode_steps<Do>({record(acceptance(true, true)), {Do::kEndDetection}}),
          refusal_seed(),
          resume_seed(),
          control_seed(),
          rtp_seed(),
          bypass_seed()};
}

}  // namespace

const FuzzTarget kFuzzTarget{seeds, set_up, run, true};

}  // namespace yrn::test
