#include "console/plane/message.h"

#include <atomic>
#include <cstring>
#include <optional>

#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr uint32_t kBlockHead = 4;
constexpr uint32_t kFirstBlock = sizeof(CfgMsg);
constexpr uint32_t kNewMessageUsed = kFirstBlock + kBlockHead;
// Far beyond anything a command sends; what would pass it is a broken caller.
constexpr uint64_t kLargestGrowth = 1U << 26;

constinit std::atomic<uint32_t> g_sequence{0};

struct Record {
  uint8_t* start;
  uint32_t oid;
  uint32_t type;
  uint32_t length;
  uint8_t* value() const { return start + kCfgRecordHead; }
};

bool is_good(const CfgMsg* message) { return message && message->magic == kCfgMsgMagic; }

uint8_t* bytes_of(const CfgMsg& message) {
  return reinterpret_cast<uint8_t*>(const_cast<CfgMsg*>(&message));
}

// The bytes in use, when the header's own words agree with each other.
std::optional<MutableBytes> body_of(const CfgMsg& message) {
  if (message.used < kFirstBlock || message.used > message.size) return std::nullopt;
  return MutableBytes(bytes_of(message), message.used);
}

// Offset and length of a block, each block bounded by its own length word.
struct Block {
  uint32_t offset;
  uint32_t length;
  uint32_t end() const { return offset + length; }
};

std::optional<Block> find_block(const CfgMsg& message, uint32_t block) {
  const auto body = body_of(message);
  if (!body || block >= message.block_count) return std::nullopt;
  uint32_t at = kFirstBlock;
  for (uint32_t index = 0;; ++index) {
    if (body->size() - at < kBlockHead) return std::nullopt;
    const auto length = load<uint32_t>(body->data() + at);
    if (length < kBlockHead || length > body->size() - at) return std::nullopt;
    if (index == block) return Block{at, length};
    at += length;
  }
}

// Whether the records from `at` fill the `length` bytes exactly; their number goes to `count`.
bool records_fill(const uint8_t* at, uint32_t length, uint32_t& count) {
  count = 0;
  while (length != 0) {
    if (length < kCfgRecordHead) return false;
    const uint32_t value_length = load<uint32_t>(at + 8);
    if (value_length > length - kCfgRecordHead) return false;
    at += kCfgRecordHead + value_length;
    length -= kCfgRecordHead + value_length;
    ++count;
  }
  return true;
}

// Whether the words agree: the blocks fill the bytes in use exactly, the records fill each block
// exactly, and block 0 holds as many as the header counts. Only such a message is written to.
bool is_whole(const CfgMsg& message) {
  const auto body = body_of(message);
  if (!body) return false;
  uint32_t at = kFirstBlock;
  for (uint32_t index = 0; index < message.block_count; ++index) {
    if (body->size() - at < kBlockHead) return false;
    const auto length = load<uint32_t>(body->data() + at);
    if (length < kBlockHead || length > body->size() - at) return false;
    uint32_t count = 0;
    if (!records_fill(body->data() + at + kBlockHead, length - kBlockHead, count)) return false;
    if (index == 0 && count != message.para_count) return false;
    at += length;
  }
  return at == body->size() && (message.block_count != 0 || message.para_count == 0);
}

// The records of one block in order, ending early at one that would run past the block.
class Records {
 public:
  Records(const CfgMsg& message, Block block)
      : at_(bytes_of(message) + block.offset + kBlockHead),
        left_(block.length - kBlockHead),
        limit_(UINT32_MAX) {}

  Records& at_most(uint32_t count) {
    limit_ = count;
    return *this;
  }

  std::optional<Record> next() {
    if (limit_ == 0 || left_ < kCfgRecordHead) return std::nullopt;
    Record record{at_, load<uint32_t>(at_), load<uint32_t>(at_ + 4), load<uint32_t>(at_ + 8)};
    if (record.length > left_ - kCfgRecordHead) return std::nullopt;
    const uint32_t taken = kCfgRecordHead + record.length;
    at_ += taken;
    left_ -= taken;
    --limit_;
    return record;
  }

 private:
  uint8_t* at_;
  uint32_t left_;
  uint32_t limit_;
};

std::optional<Records> records_of(const CfgMsg* message, uint32_t block) {
  if (!is_good(message)) return std::nullopt;
  const auto found = find_block(*message, block);
  if (!found) return std::nullopt;
  Records records(*message, *found);
  if (block == 0) records.at_most(message->para_count);
  return records;
}

std::optional<Record> record_at(const CfgMsg* message, uint32_t block, uint32_t index) {
  if (!VOS_Assert_X(is_good(message))) return std::nullopt;
  auto records = records_of(message, block);
  if (!VOS_Assert_X(records.has_value())) return std::nullopt;
  for (uint32_t skipped = 0; skipped < index; ++skipped) {
    if (!records->next()) break;
  }
  auto record = records->next();
  VOS_Assert_X(record.has_value());
  return record;
}

uint32_t record_word(const CfgMsg* message, uint32_t block, uint32_t index, uint32_t Record::*word,
                     uint32_t missing) {
  const auto record = record_at(message, block, index);
  return record ? *record.*word : missing;
}

std::optional<Record> record_by_oid(const CfgMsg* message, uint32_t block, uint32_t oid) {
  auto records = records_of(message, block);
  if (!records) return std::nullopt;
  while (auto record = records->next()) {
    if (record->oid == oid) return record;
  }
  return std::nullopt;
}

bool copy_value(const Record& record, MutableBytes to) {
  if (record.length > to.size()) return false;
  if (record.length != 0) std::memcpy(to.data(), record.value(), record.length);
  return true;
}

MutableBytes bytes_of(std::span<char> text) { return mutable_bytes_at(text.data(), text.size()); }

uint32_t copy_at(const CfgMsg* message, uint32_t block, uint32_t index, uint32_t type,
                 MutableBytes to) {
  const auto record = record_at(message, block, index);
  if (!record) return kCfgBadArgument;
  VOS_Assert_X(record->type == type);
  return copy_value(*record, to) ? kCfgOk : kCfgBadArgument;
}

uint32_t copy_by_oid(const CfgMsg* message, uint32_t block, uint32_t oid, uint32_t type,
                     MutableBytes to, uint32_t& length) {
  const auto record = record_by_oid(message, block, oid);
  if (!record) return kCfgNoRecord;
  VOS_Assert_X(record->type == type);
  length = record->length;
  if (!copy_value(*record, to)) return kCfgBadArgument;
  if (type == kCfgParaString && record->length < to.size()) to[record->length] = 0;
  return kCfgOk;
}

uint32_t header_word(const CfgMsg* message, uint32_t CfgMsg::*word) {
  if (is_good(message)) return message->*word;
  VOS_Assert_X(false);
  return 0;
}

void set_header_word(CfgMsg* message, uint32_t CfgMsg::*word, uint32_t value) {
  if (is_good(message)) {
    message->*word = value;
  } else {
    VOS_Assert_X(false);
  }
}

// Makes room for `need` more bytes: the buffer grows by the smallest number of steps that is
// larger than the need. The records move to a new block and the old one is wiped before it is
// freed, since a record may be a typed password.
bool make_room(CfgMsg*& message, uint64_t need) {
  const uint32_t free_bytes = message->size - message->used;
  if (need <= free_bytes) return true;
  if (need > kLargestGrowth) return false;
  const auto growth = static_cast<uint32_t>((need / kCfgMsgStep + 1) * kCfgMsgStep);
  auto* grown = static_cast<CfgMsg*>(VOS_Malloc_X(kMemCfgMessage, size_t{message->size} + growth));
  if (grown == nullptr) return false;
  std::memcpy(grown, message, message->used);
  explicit_bzero(message, message->used);
  VOS_Free_X(message);
  message = grown;
  message->size += growth;
  return true;
}

// Inserts a record at the end of the block; the value is `value_length` bytes from `value`.
uint32_t add_record(CfgMsg*& message, uint32_t block, uint32_t oid, uint32_t type,
                    const void* value, uint32_t value_length) {
  if (!is_good(message)) return kCfgBadArgument;
  if (!VOS_Assert_X(is_whole(*message))) return kCfgBadArgument;
  const uint32_t count = message->block_count;
  const uint64_t record_bytes = uint64_t{kCfgRecordHead} + value_length;
  const uint64_t new_blocks = block >= count ? uint64_t{block} - count + 1 : 0;
  if (!make_room(message, record_bytes + new_blocks * kBlockHead)) return kCfgNoMemory;

  uint8_t* bytes = bytes_of(*message);
  for (; message->block_count <= block; ++message->block_count) {
    store<uint32_t>(bytes + message->used, kBlockHead);
    message->used += kBlockHead;
  }
  // The blocks fill the bytes in use, so the new ones follow the last, and the walk finds each.
  const std::optional<Block> found = find_block(*message, block);
  if (!VOS_Assert_X(found.has_value())) return kCfgBadArgument;
  const Block target = *found;
  const uint32_t insert_at = target.end();
  const auto taken = static_cast<uint32_t>(record_bytes);
  std::memmove(bytes + insert_at + taken, bytes + insert_at, message->used - insert_at);
  store<uint32_t>(bytes + target.offset, target.length + taken);
  store<uint32_t>(bytes + insert_at, oid);
  store<uint32_t>(bytes + insert_at + 4, type);
  store<uint32_t>(bytes + insert_at + 8, value_length);
  if (value_length != 0) std::memcpy(bytes + insert_at + kCfgRecordHead, value, value_length);
  message->used += taken;
  if (block == 0) ++message->para_count;
  return kCfgOk;
}

}  // namespace

void CFG_InitMsgSeq() { g_sequence.store(0, std::memory_order_relaxed); }

uint32_t CFG_CreateMsg(uint32_t sender, uint32_t reply_queue, CfgMsg*& message) {
  message = nullptr;
  auto* created = static_cast<CfgMsg*>(VOS_Malloc_X(kMemCfgMessage, kCfgMsgStep));
  if (created == nullptr) return kCfgNoMemory;
  std::memset(created, 0, kCfgMsgStep);
  *created = CfgMsg{
      .sender = sender,
      .reply_queue = reply_queue,
      .size = kCfgMsgStep,
      .used = kNewMessageUsed,
      .block_count = 1,
      .para_count = 0,
      .error_code = 0,
      .error_index = kCfgWholeRequest,
      .sequence = g_sequence.fetch_add(1, std::memory_order_relaxed) + 1,
      .terminal = kCfgNoTerminal,
      .spare = 0,
      .op_type = kCfgOpInitial,
      .reserved = 0,
      .magic = kCfgMsgMagic,
  };
  store<uint32_t>(bytes_of(*created) + kFirstBlock, kBlockHead);
  message = created;
  return kCfgOk;
}

uint32_t CFG_CreateReplyMsg(const CfgMsg* request, CfgMsg*& reply) {
  reply = nullptr;
  if (!VOS_Assert_X(CFG_CheckMsg(request) == kCfgOk)) return kCfgBadArgument;
  if (CFG_CreateMsg(request->sender, request->reply_queue, reply) != kCfgOk) return kCfgNoMemory;
  reply->sequence = request->sequence;
  reply->terminal = request->terminal;
  reply->op_type = request->op_type;
  return kCfgOk;
}

void CFG_FreeMsg(CfgMsg*& message) {
  if (!VOS_Assert_X(CFG_CheckMsg(message) == kCfgOk)) return;
  // The pool keeps what a freed block held, and a request may carry a typed password: the bytes in
  // use are wiped first, or, when the counts disagree, the first step that every message has. The
  // cleared magic word makes a second free of the pointer fail the check.
  const auto body = body_of(*message);
  explicit_bzero(message, body ? body->size() : kCfgMsgStep);
  VOS_Free_X(message);
}

uint32_t CFG_CheckMsg(const CfgMsg* message) {
  if (message == nullptr) {
    VOS_Assert_X(false);
    return kCfgBadMessage;
  }
  return message->magic == kCfgMsgMagic ? kCfgOk : kCfgBadMessage;
}

uint32_t CFG_CheckMsgLen(const CfgMsg* message) {
  if (!is_good(message)) return kCfgNoRecord;
  return message->used <= kCfgMsgLongest ? kCfgOk : kCfgTooLong;
}

uint32_t CFG_AddMsgPara(CfgMsg*& message, uint32_t block, uint32_t oid, uint32_t type,
                        uint32_t value, uint32_t length) {
  if (!VOS_Assert_X(is_by_value_type(type) && (length == 0 || length == sizeof value))) {
    return kCfgBadArgument;
  }
  return add_record(message, block, oid, type, &value, length);
}

uint32_t CFG_AddMsgPara(CfgMsg*& message, uint32_t block, uint32_t oid, uint32_t type,
                        ByteView value) {
  const bool fits = (type >= kCfgParaString && type <= kCfgParaData7) ||
                    (type == kCfgParaU64 && value.size() == sizeof(uint64_t));
  if (!VOS_Assert_X(fits && value.size() <= kLargestGrowth)) return kCfgBadArgument;
  return add_record(message, block, oid, type, value.data(), static_cast<uint32_t>(value.size()));
}

void CFG_SetMsgError(CfgMsg* message, uint32_t code, uint32_t index) {
  if (!VOS_Assert_X(is_good(message))) return;
  message->error_code = code;
  message->error_index = index;
}

void CFG_GetMsgError(const CfgMsg* message, uint32_t& code, uint32_t& index) {
  code = header_word(message, &CfgMsg::error_code);
  index = header_word(message, &CfgMsg::error_index);
}

uint32_t CFG_GetMsgUsedLen(const CfgMsg* message) { return header_word(message, &CfgMsg::used); }
uint32_t CFG_GetBlockCount(const CfgMsg* message) {
  return header_word(message, &CfgMsg::block_count);
}
uint32_t CFG_GetParaCount(const CfgMsg* message) {
  return header_word(message, &CfgMsg::para_count);
}
uint32_t CFG_GetMsgSeq(const CfgMsg* message) { return header_word(message, &CfgMsg::sequence); }
void CFG_SetTermIndex(CfgMsg* message, uint32_t terminal) {
  set_header_word(message, &CfgMsg::terminal, terminal);
}
uint32_t CFG_GetTermIndex(const CfgMsg* message) { return header_word(message, &CfgMsg::terminal); }
void CFG_SetMsgSpare(CfgMsg* message, uint32_t spare) {
  set_header_word(message, &CfgMsg::spare, spare);
}
uint32_t CFG_GetMsgSpare(const CfgMsg* message) { return header_word(message, &CfgMsg::spare); }
void CFG_SetMsgOpType(CfgMsg* message, uint32_t type) {
  set_header_word(message, &CfgMsg::op_type, type);
}
uint32_t CFG_GetMsgOpType(const CfgMsg* message) { return header_word(message, &CfgMsg::op_type); }
void CFG_SetMsgReserved(CfgMsg* message, uint32_t reserved) {
  set_header_word(message, &CfgMsg::reserved, reserved);
}
uint32_t CFG_GetMsgReserved(const CfgMsg* message) {
  return header_word(message, &CfgMsg::reserved);
}

uint32_t CFG_GetLastParaOID(const CfgMsg* message) {
  auto records = records_of(message, 0);
  if (!records) return 0;
  uint32_t oid = 0;
  while (auto record = records->next()) oid = record->oid;
  return oid;
}

const uint8_t* CFG_GetParaAddr(const CfgMsg* message, uint32_t block, uint32_t index) {
  const auto record = record_at(message, block, index);
  return record ? record->start : nullptr;
}

uint32_t CFG_GetParaOID(const CfgMsg* message, uint32_t block, uint32_t index) {
  return record_word(message, block, index, &Record::oid, 0);
}

uint32_t CFG_GetParaType(const CfgMsg* message, uint32_t block, uint32_t index) {
  return record_word(message, block, index, &Record::type, kCfgParaNoType);
}

uint32_t CFG_GetParaLen(const CfgMsg* message, uint32_t block, uint32_t index) {
  return record_word(message, block, index, &Record::length, 0);
}

uint32_t CFG_GetParaUlong(const CfgMsg* message, uint32_t block, uint32_t index) {
  const auto record = record_at(message, block, index);
  if (!record) return 0;
  const bool by_value = is_by_value_type(record->type) && record->length == sizeof(uint32_t);
  return VOS_Assert_X(by_value) ? load<uint32_t>(record->value()) : 0;
}

uint64_t CFG_GetParaU64(const CfgMsg* message, uint32_t block, uint32_t index) {
  const auto record = record_at(message, block, index);
  if (!record) return 0;
  const bool wide = record->type == kCfgParaU64 && record->length == sizeof(uint64_t);
  return VOS_Assert_X(wide) ? load<uint64_t>(record->value()) : 0;
}

uint32_t CFG_GetParaString(const CfgMsg* message, uint32_t block, uint32_t index,
                           std::span<char> text) {
  return copy_at(message, block, index, kCfgParaString, bytes_of(text));
}

uint32_t CFG_GetParaData6(const CfgMsg* message, uint32_t block, uint32_t index,
                          MutableBytes data) {
  return copy_at(message, block, index, kCfgParaData6, data);
}

uint32_t CFG_GetParaData7(const CfgMsg* message, uint32_t block, uint32_t index,
                          MutableBytes data) {
  return copy_at(message, block, index, kCfgParaData7, data);
}

uint32_t CFG_GetParaLenByOID(const CfgMsg* message, uint32_t block, uint32_t oid,
                             uint32_t& length) {
  const auto record = record_by_oid(message, block, oid);
  if (!record) return kCfgNoRecord;
  length = record->length;
  return kCfgOk;
}

uint32_t CFG_GetParaUlongByOID(const CfgMsg* message, uint32_t block, uint32_t oid,
                               uint32_t& value) {
  const auto record = record_by_oid(message, block, oid);
  if (!record) return kCfgNoRecord;
  const bool by_value = is_by_value_type(record->type) && record->length == sizeof(uint32_t);
  if (!VOS_Assert_X(by_value)) return kCfgNoRecord;
  value = load<uint32_t>(record->value());
  return kCfgOk;
}

uint32_t CFG_SetParaUlongByOID(CfgMsg* message, uint32_t block, uint32_t oid, uint32_t value) {
  const auto record = record_by_oid(message, block, oid);
  if (!record) return kCfgNoRecord;
  const bool by_value = is_by_value_type(record->type) && record->length == sizeof(uint32_t);
  if (!VOS_Assert_X(by_value)) return kCfgNoRecord;
  store<uint32_t>(record->value(), value);
  return kCfgOk;
}

uint32_t CFG_GetParaU64ByOID(const CfgMsg* message, uint32_t block, uint32_t oid, uint64_t& value) {
  const auto record = record_by_oid(message, block, oid);
  if (!record) return kCfgNoRecord;
  const bool wide = record->type == kCfgParaU64 && record->length == sizeof(uint64_t);
  if (!VOS_Assert_X(wide)) return kCfgNoRecord;
  value = load<uint64_t>(record->value());
  return kCfgOk;
}

uint32_t CFG_GetParaStringByOID(const CfgMsg* message, uint32_t block, uint32_t oid,
                                std::span<char> text, uint32_t& length) {
  return copy_by_oid(message, block, oid, kCfgParaString, bytes_of(text), length);
}

uint32_t CFG_GetParaData6ByOID(const CfgMsg* message, uint32_t block, uint32_t oid,
                               MutableBytes data, uint32_t& length) {
  return copy_by_oid(message, block, oid, kCfgParaData6, data, length);
}

uint32_t CFG_GetParaData7ByOID(const CfgMsg* message, uint32_t block, uint32_t oid,
                               MutableBytes data, uint32_t& length) {
  return copy_by_oid(message, block, oid, kCfgParaData7, data, length);
}

}  // namespace yrn
