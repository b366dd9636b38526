// Configuration messages made of any bytes, header words included, and every accessor run over
// them: none may read or write outside the buffer, and an add either refuses or leaves a message
// whose new record reads back.

#include <algorithm>
#include <array>
#include <cstring>

#include "console/plane/message.h"
#include "fuzz/harness.h"
#include "os/memory/allocate.h"

namespace yrn::test {
namespace {

constexpr uint32_t kBlocksTried = 4;
constexpr uint32_t kRecordsTried = 12;
constexpr uint32_t kAddsTried = 6;

// The buffer holds what the size word names, so that a reader that keeps to it stays inside.
CfgMsg* message_of(Input& input) {
  const bool good_magic = input.u8() % 8 != 0;
  const Bytes bytes = input.copy(input.u16() % (kCfgMsgLongest + 1));
  const uint32_t size = std::max<uint32_t>(sizeof(CfgMsg), static_cast<uint32_t>(bytes.size()));
  auto* message = static_cast<CfgMsg*>(VOS_Malloc_X(kMemCfgMessage, size));
  expect(message != nullptr, "the pool has room");
  std::memset(message, 0, size);
  if (!bytes.empty()) std::memcpy(message, bytes.data(), bytes.size());
  message->size = size;
  if (good_magic) message->magic = kCfgMsgMagic;
  return message;
}

void read_everything(const CfgMsg* message, uint32_t oid) {
  std::array<char, 64> text{};
  std::array<uint8_t, 64> data{};
  uint32_t length = 0;
  uint32_t word = 0;
  uint64_t wide = 0;
  uint32_t code = 0;
  uint32_t index = 0;
  CFG_GetMsgError(message, code, index);
  CFG_CheckMsgLen(message);
  CFG_GetLastParaOID(message);
  for (uint32_t block = 0; block < kBlocksTried; ++block) {
    // Every record the block yields, and one past them; each miss is an assertion, which is slow.
    const auto* at = reinterpret_cast<const uint8_t*>(message);
    for (uint32_t record = 0; record < kRecordsTried && at != nullptr; ++record) {
      at = CFG_GetParaAddr(message, block, record);
      const uint32_t record_length = CFG_GetParaLen(message, block, record);
      if (at != nullptr) {
        expect(at >= reinterpret_cast<const uint8_t*>(message) + sizeof(CfgMsg) &&
                   at + kCfgRecordHead + record_length <=
                       reinterpret_cast<const uint8_t*>(message) + message->used,
               "a record lies inside the bytes in use");
      }
      CFG_GetParaOID(message, block, record);
      CFG_GetParaType(message, block, record);
      CFG_GetParaUlong(message, block, record);
      CFG_GetParaU64(message, block, record);
      CFG_GetParaString(message, block, record, text);
      CFG_GetParaData6(message, block, record, data);
      CFG_GetParaData7(message, block, record, data);
    }
    const uint32_t wanted = block == 0 && oid == 0 ? CFG_GetParaOID(message, 0, 0) : oid;
    CFG_GetParaLenByOID(message, block, wanted, length);
    CFG_GetParaUlongByOID(message, block, wanted, word);
    CFG_GetParaU64ByOID(message, block, wanted, wide);
    CFG_GetParaStringByOID(message, block, wanted, text, length);
    CFG_GetParaData6ByOID(message, block, wanted, data, length);
    CFG_GetParaData7ByOID(message, block, wanted, data, length);
  }
}

// The OID of the last record that the block yields.
uint32_t last_oid_of(const CfgMsg* message, uint32_t block) {
  uint32_t oid = 0;
  for (uint32_t record = 0; CFG_GetParaAddr(message, block, record) != nullptr; ++record) {
    oid = CFG_GetParaOID(message, block, record);
  }
  return oid;
}

void add_one(CfgMsg*& message, Input& input) {
  const uint32_t block = input.u8() % (kBlocksTried + 2);
  const uint32_t oid = input.u32() | 1;
  const uint32_t type = input.u8() % (kCfgParaU64 + 2);
  const Bytes value = input.copy(input.u8());
  const uint32_t before = message->magic == kCfgMsgMagic ? CFG_GetParaCount(message) : 0;
  const uint32_t result =
      type <= kCfgParaIpAddress
          ? CFG_AddMsgPara(message, block, oid, type, input.u32(), input.u8() % 2 == 0 ? 4 : 0)
          : CFG_AddMsgPara(message, block, oid, type, value);
  expect(result == 0 || result == 1 || result == 21, "an add gives a known result");
  if (result != 0) return;
  expect(CFG_CheckMsg(message) == 0, "a message added to stays good");
  if (block == 0) expect(CFG_GetParaCount(message) == before + 1, "block 0 counts its record");
  expect(CFG_GetBlockCount(message) > block, "the blocks up to the new one exist");
  expect(last_oid_of(message, block) == oid, "the new record is the block's last");
}

void run(Input input) {
  CfgMsg* message = message_of(input);
  read_everything(message, input.u32());
  for (uint32_t add = 0; add < kAddsTried && !input.empty(); ++add) add_one(message, input);
  read_everything(message, 0);
  CfgMsg* reply = nullptr;
  if (CFG_CreateReplyMsg(message, reply) == 0) CFG_FreeMsg(reply);
  CFG_SetMsgError(message, 5, 1);
  CFG_SetTermIndex(message, CFG_GetTermIndex(message));
  CFG_SetMsgSpare(message, CFG_GetMsgSpare(message));
  CFG_SetMsgOpType(message, CFG_GetMsgOpType(message));
  CFG_SetMsgReserved(message, CFG_GetMsgReserved(message));
  CFG_GetBlockCount(message);
  CFG_GetMsgUsedLen(message);
  CFG_GetMsgSeq(message);
  if (CFG_CheckMsg(message) == 0) {
    CFG_FreeMsg(message);
  } else {
    VOS_Free_X(message);
  }
}

void put_le(Bytes& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// A record: OID, type, length and value.
void put_record(Bytes& block, uint32_t oid, uint32_t type, View value) {
  put_le(block, oid);
  put_le(block, type);
  put_le(block, static_cast<uint32_t>(value.size()));
  put(block, value);
}

// A message as the command line builds it, in the host's order, written without the pool, which
// does not run while the seeds are written: one good, one whose used word runs past its blocks.
std::vector<Bytes> seeds() {
  const Bytes word = {0, 0, 0, 0};
  const std::string_view text = "Ethernet0/1";
  const Bytes name(text.begin(), text.end());
  Bytes block_0;
  put_record(block_0, 0x1711304, kCfgParaU32, word);
  put_record(block_0, 0x1711308, kCfgParaString, name);
  Bytes block_2;
  put_record(block_2, 0x1711311, kCfgParaString, View(name).first(4));
  std::vector<Bytes> all;
  for (const uint32_t extra : {0U, 8U}) {
    Bytes body;
    put_le(body, static_cast<uint32_t>(block_0.size() + 4));
    put(body, block_0);
    put_le(body, 4);
    put_le(body, static_cast<uint32_t>(block_2.size() + 4));
    put(body, block_2);
    const auto used = static_cast<uint32_t>(sizeof(CfgMsg) + body.size());
    Bytes message;
    for (const uint32_t value : {0x1500000U, 7U, kCfgMsgStep, used + extra, 3U, 2U, 0U,
                                 kCfgWholeRequest, 1U, 999U, 0U, kCfgOpCommand, 0U, kCfgMsgMagic}) {
      put_le(message, value);
    }
    put(message, body);
    message.resize(message.size() + extra);
    // Good magic, the message's length and bytes, an OID to look for, then the adds.
    Bytes input{1};
    put_be(input, 2, message.size());
    put(input, message);
    put_be(input, 4, 0x1711308);
    put(input, from_hex("03 01711301 00 00 00000005 00  01 01711302 05 04 61626364"));
    all.push_back(input);
  }
  return all;
}

}  // namespace

const FuzzTarget kFuzzTarget{seeds, nullptr, run};

}  // namespace yrn::test
