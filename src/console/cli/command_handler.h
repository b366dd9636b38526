// The frame that the command line's message handlers share: checks of the request, the reply made
// first, the records of block 0 read by OID, errors stored with the offending record's index, and
// the request freed. Handlers run in the task of the terminal that typed the command, called
// directly by the configuration plane.

#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "console/plane/message.h"

namespace yrn {

inline constexpr uint32_t kCliModuleId = 0x1500000;
inline constexpr uint32_t kCliCommandFailed = 1;  // the error of a refused parameter

// The request's records, for a handler body.
class CommandRecords {
 public:
  explicit CommandRecords(const CfgMsg* request) : request_(request) {}

  uint32_t count() const { return CFG_GetParaCount(request_); }
  uint32_t oid(uint32_t index) const { return CFG_GetParaOID(request_, 0, index); }
  uint32_t terminal() const { return CFG_GetTermIndex(request_); }
  // The index of the first record of the OID, or nullopt.
  std::optional<uint32_t> find(uint32_t oid) const;
  bool has(uint32_t oid) const { return find(oid).has_value(); }
  // The first record's value, or the fallback when there is none.
  uint32_t value(uint32_t oid, uint32_t fallback) const;
  uint32_t value_at(uint32_t index) const { return CFG_GetParaUlong(request_, 0, index); }
  // The first record's bytes, as long as they are; nullopt when there is none.
  std::optional<std::string> text(uint32_t oid) const;
  std::string text_at(uint32_t index) const;
  // Reports each record that is empty or of an OID outside the list; the handler skips them.
  void report_strays(std::initializer_list<uint32_t> known) const;

 private:
  const CfgMsg* request_;
};

// Reports a request with more than one block, a reserved word or an operation other than a
// command.
void CLI_CheckCommandRequest(const CfgMsg* request);

// The English text, or for a terminal whose language is not English the Chinese one in GBK.
std::string CLI_InLanguage(uint32_t terminal, std::string_view english, std::string_view chinese);

// Refuses the record (or the whole request for kCfgWholeRequest) in the reply.
inline void CLI_RefuseRecord(CfgMsg* reply, uint32_t index) {
  CFG_SetMsgError(reply, kCliCommandFailed, index);
}

// Checks the request, makes the reply and runs the body as body(records, reply), then frees the
// request. The body's result is the handler's. When the reply cannot be made, the request carries
// the error and becomes the reply.
template <typename Body>
uint32_t CLI_HandleCommand(CfgMsg* request, CfgMsg*& reply, Body&& body) {
  CLI_CheckCommandRequest(request);
  const uint32_t made = CFG_CreateReplyMsg(request, reply);
  if (made != 0) {
    CFG_SetMsgError(request, made, kCfgWholeRequest);
    reply = request;
    return made;
  }
  const uint32_t result = body(CommandRecords(request), reply);
  CFG_FreeMsg(request);
  return result;
}

}  // namespace yrn
