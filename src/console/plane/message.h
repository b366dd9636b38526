// The configuration message: a header of fourteen words, then blocks of records, in one pool
// buffer that grows in steps of 1024 bytes. A block is a length word (counting itself) and records
// of {OID, type, length, value} back to back and unaligned. The OID's high 16 bits name the module
// that owns the record.
//
// A message belongs to whoever holds its pointer; any task may use one that it holds. Every reader
// is bounded by the length words, so a damaged message gives null or 0, never a read beyond it.

#pragma once

#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "console/plane/vector.h"

namespace yrn {

inline constexpr uint32_t kCfgBadMessage = 24;  // of CFG_CheckMsg
inline constexpr uint32_t kCfgWrongSequence = 25;
inline constexpr uint32_t kCfgNoRecord = 26;  // also a bad request or reply
inline constexpr uint32_t kCfgTooLong = 28;
inline constexpr uint32_t kCfgUnknownModule = 23;

inline constexpr uint32_t kCfgMsgMagic = 0x12345678;
inline constexpr uint32_t kCfgMsgStep = 1024;
inline constexpr uint32_t kCfgMsgLongest = 4096;     // of CFG_CheckMsgLen
inline constexpr uint32_t kCfgWholeRequest = 65535;  // an error index that names no record
inline constexpr uint32_t kCfgNoTerminal = 65535;
inline constexpr uint32_t kCfgOpInitial = 10;
inline constexpr uint32_t kCfgOpCommand = 2;  // what the command line sends

inline constexpr uint32_t kMemCfgMessage = 0x1700001;

// Record types. 0 to 4 hold one 32-bit word, 5 to 7 bytes (5 a text without NUL), 8 64 bits.
inline constexpr uint32_t kCfgParaU32 = 0;
inline constexpr uint32_t kCfgParaIpAddress = 4;
inline constexpr uint32_t kCfgParaString = 5;
inline constexpr uint32_t kCfgParaData6 = 6;
inline constexpr uint32_t kCfgParaData7 = 7;
inline constexpr uint32_t kCfgParaU64 = 8;
inline constexpr uint32_t kCfgParaNoType = 9;  // what CFG_GetParaType gives when it finds none

constexpr bool is_by_value_type(uint32_t type) { return type <= kCfgParaIpAddress; }

inline constexpr uint32_t kCfgRecordHead = 12;

struct CfgMsg {
  uint32_t sender;
  uint32_t reply_queue;
  uint32_t size;
  uint32_t used;  // header included
  uint32_t block_count;
  uint32_t para_count;  // of block 0
  uint32_t error_code;
  uint32_t error_index;
  uint32_t sequence;
  uint32_t terminal;
  uint32_t spare;
  uint32_t op_type;
  uint32_t reserved;
  uint32_t magic;
};
static_assert(sizeof(CfgMsg) == 56);

// Sets the sequence counter to 0.
void CFG_InitMsgSeq();

// A new request with an empty block 0 and the next sequence number. 0 or 21.
uint32_t CFG_CreateMsg(uint32_t sender, uint32_t reply_queue, CfgMsg*& message);
// A new message that answers the request: its sender, reply queue, sequence, terminal and
// operation type. 0, 1 for a bad request, 21.
uint32_t CFG_CreateReplyMsg(const CfgMsg* request, CfgMsg*& reply);
// Frees a good message and clears the pointer; a bad one is only reported.
void CFG_FreeMsg(CfgMsg*& message);
// 0, or 24 for null or a wrong magic word.
uint32_t CFG_CheckMsg(const CfgMsg* message);
// 0, 28 when more than 4096 bytes are used, 26 for a bad message.
uint32_t CFG_CheckMsgLen(const CfgMsg* message);

// Appends a record of a by-value type (0 to 4) with `length` 4, or 0 for none, to the block,
// making the blocks up to it. The message may move. 0; 1 for a bad type or a bad message, whose
// blocks do not fill the bytes in use or whose records do not fill their blocks and the count;
// 21 when memory is short. The message stays as it was unless the result is 0.
uint32_t CFG_AddMsgPara(CfgMsg*& message, uint32_t block, uint32_t oid, uint32_t type,
                        uint32_t value, uint32_t length);
// The same for the types 5 to 8, which copy the bytes.
uint32_t CFG_AddMsgPara(CfgMsg*& message, uint32_t block, uint32_t oid, uint32_t type,
                        ByteView value);

// Header words. A bad message is reported: a setter changes nothing, a getter gives 0.
void CFG_SetMsgError(CfgMsg* message, uint32_t code, uint32_t index);
void CFG_GetMsgError(const CfgMsg* message, uint32_t& code, uint32_t& index);
uint32_t CFG_GetMsgUsedLen(const CfgMsg* message);
uint32_t CFG_GetBlockCount(const CfgMsg* message);
uint32_t CFG_GetParaCount(const CfgMsg* message);
uint32_t CFG_GetMsgSeq(const CfgMsg* message);
void CFG_SetTermIndex(CfgMsg* message, uint32_t terminal);
uint32_t CFG_GetTermIndex(const CfgMsg* message);
void CFG_SetMsgSpare(CfgMsg* message, uint32_t spare);
uint32_t CFG_GetMsgSpare(const CfgMsg* message);
void CFG_SetMsgOpType(CfgMsg* message, uint32_t type);
uint32_t CFG_GetMsgOpType(const CfgMsg* message);
void CFG_SetMsgReserved(CfgMsg* message, uint32_t reserved);
uint32_t CFG_GetMsgReserved(const CfgMsg* message);
// The OID of block 0's last record; 0 when it has none or the message is bad.
uint32_t CFG_GetLastParaOID(const CfgMsg* message);

// Records by position. Block 0 has CFG_GetParaCount records; every block ends at its length
// word. A bad message or index is reported and gives null, 0, or for the type 9.
const uint8_t* CFG_GetParaAddr(const CfgMsg* message, uint32_t block, uint32_t index);
uint32_t CFG_GetParaOID(const CfgMsg* message, uint32_t block, uint32_t index);
uint32_t CFG_GetParaType(const CfgMsg* message, uint32_t block, uint32_t index);
uint32_t CFG_GetParaLen(const CfgMsg* message, uint32_t block, uint32_t index);
uint32_t CFG_GetParaUlong(const CfgMsg* message, uint32_t block, uint32_t index);
uint64_t CFG_GetParaU64(const CfgMsg* message, uint32_t block, uint32_t index);
// Copy the record's bytes, without a NUL, into a buffer that must hold them all: 0, or 1 when
// there is no such record or it does not fit, and then nothing is written.
uint32_t CFG_GetParaString(const CfgMsg* message, uint32_t block, uint32_t index,
                           std::span<char> text);
uint32_t CFG_GetParaData6(const CfgMsg* message, uint32_t block, uint32_t index, MutableBytes data);
uint32_t CFG_GetParaData7(const CfgMsg* message, uint32_t block, uint32_t index, MutableBytes data);

// Records by OID: the first of the block. 0, or 26 when none matches or the message is bad.
uint32_t CFG_GetParaLenByOID(const CfgMsg* message, uint32_t block, uint32_t oid, uint32_t& length);
uint32_t CFG_GetParaUlongByOID(const CfgMsg* message, uint32_t block, uint32_t oid,
                               uint32_t& value);
uint32_t CFG_SetParaUlongByOID(CfgMsg* message, uint32_t block, uint32_t oid, uint32_t value);
uint32_t CFG_GetParaU64ByOID(const CfgMsg* message, uint32_t block, uint32_t oid, uint64_t& value);
// The length, and the bytes in a buffer that must hold them (1 when they do not fit, and then
// nothing is written); a NUL follows them when there is room.
uint32_t CFG_GetParaStringByOID(const CfgMsg* message, uint32_t block, uint32_t oid,
                                std::span<char> text, uint32_t& length);
uint32_t CFG_GetParaData6ByOID(const CfgMsg* message, uint32_t block, uint32_t oid,
                               MutableBytes data, uint32_t& length);
uint32_t CFG_GetParaData7ByOID(const CfgMsg* message, uint32_t block, uint32_t oid,
                               MutableBytes data, uint32_t& length);

}  // namespace yrn
