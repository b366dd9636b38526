// The records of a command request, read for the command line's message handlers.

#include "console/cli/command_handler.h"

#include <algorithm>

#include "base/gbk.h"
#include "console/terminal/session_access.h"
#include "console/terminal/text_tables.h"
#include "os/kernel/assert.h"

namespace yrn {

// Reads the records in block 0 of a request by OID and checks the request's form. The scan runs
// from index 0, so where an OID is repeated the first record wins, also for the value and text
// lookups built on it. The checks only assert and change nothing.
std::optional<uint32_t> CommandRecords::find(uint32_t oid) const {
  for (uint32_t index = 0; index < count(); ++index) {
    if (CFG_GetParaOID(request_, 0, index) == oid) return index;
  }
  return std::nullopt;
}

uint32_t CommandRecords::value(uint32_t oid, uint32_t fallback) const {
  // The test below is on the optional and not on the number, so a record at index 0 counts as
  // found.
  const std::optional<uint32_t> index = find(oid);
  return index ? value_at(*index) : fallback;
}

std::optional<std::string> CommandRecords::text(uint32_t oid) const {
  const std::optional<uint32_t> index = find(oid);
  if (!index) return std::nullopt;
  return text_at(*index);
}

std::string CommandRecords::text_at(uint32_t index) const {
  std::string bytes(CFG_GetParaLen(request_, 0, index), '\0');
  // A failed read gives an empty string, not a run of zero bytes.
  if (CFG_GetParaString(request_, 0, index, bytes) != 0) bytes.clear();
  return bytes;
}

void CommandRecords::report_strays(std::initializer_list<uint32_t> known) const {
  for (uint32_t index = 0; index < count(); ++index) {
    // An empty record is reported even when its OID is in the list.
    const bool empty = CFG_GetParaLen(request_, 0, index) == 0;
    VOS_Assert_X(!empty && std::ranges::find(known, oid(index)) != known.end());
  }
}

void CLI_CheckCommandRequest(const CfgMsg* request) {
  VOS_Assert_X(CFG_GetBlockCount(request) == 1);
  VOS_Assert_X(CFG_GetMsgReserved(request) == 0);
  VOS_Assert_X(CFG_GetMsgOpType(request) == kCfgOpCommand);
}

std::string CLI_InLanguage(uint32_t terminal, std::string_view english, std::string_view chinese) {
  // Every language value other than English gets the Chinese text.
  if (EXEC_GetLanguage(terminal) == kExecEnglish) return std::string(english);
  return to_gbk(chinese);
}

}  // namespace yrn
