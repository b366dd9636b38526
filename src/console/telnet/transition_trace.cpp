#include "console/telnet/transition_trace.h"

#include <cstdio>
#include <string_view>

namespace yrn {
namespace {

constexpr const char* kIacText = "IAC ( Interrupt As Command )";
// The characters that a line can hold, which the trace never names.
constexpr uint8_t kFirstShown = 0x20;
constexpr uint8_t kLastShown = 0x7E;
constexpr std::string_view kShownMask = "0x**";

}  // namespace

VtyFsmTrace make_fsm_trace(uint32_t info_id, std::initializer_list<std::string> params) {
  VtyFsmTrace trace;
  trace.info_id = info_id;
  for (const std::string& param : params) {
    if (trace.count == VtyFsmTrace::kParamsMax) break;
    trace.params[trace.count++] = param;
  }
  return trace;
}

std::string trace_hex(uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%2x", static_cast<unsigned>(byte));
  return text;
}

std::string trace_hex_0x(uint8_t byte) { return "0x" + trace_hex(byte); }

const char* trace_state_name(uint32_t main_state) {
  static constexpr const char* kNames[] = {"TSDATA", "TSIAC",    "TSWOPT",
                                           "TSDOPT", "TSSUBNEG", "TSSUBIAC"};
  return main_state < kVtyTelnetStates ? kNames[main_state] : "";
}

const char* trace_option_command(uint8_t command) {
  switch (command) {
    case kTelnetWill:
      return "WILL";
    case kTelnetWont:
      return "WONT";
    case kTelnetDo:
      return "DO";
    case kTelnetDont:
      return "DONT";
    default:
      return "";
  }
}

VtyFsmTrace trace_no_op(const VTYDRV& driver, uint8_t byte) {
  switch (driver.ulState) {
    case TSDATA:
      if (byte == kTelnetIac)
        return make_fsm_trace(kVtyInfoNvtShort, {"TSDATA", kIacText, "TSIAC"});
      return make_fsm_trace(kVtyInfoNvtShort, {"TSDATA", trace_hex(byte), "TSDATA"});
    case TSIAC:
      if (byte == kTelnetNop) {
        return make_fsm_trace(kVtyInfoNvtShort, {"TSIAC", "NOP ( NO OPeration )", "TSDATA"});
      }
      if (byte == kTelnetSb)
        return make_fsm_trace(kVtyInfoNvtShort, {"TSIAC", "SB ( SuB )", "TSSUBNEG"});
      if (byte == kTelnetIac)
        return make_fsm_trace(kVtyInfoNvtShort, {"TSIAC", kIacText, "TSDATA"});
      return make_fsm_trace(kVtyInfoNvtShort, {"TSIAC", trace_hex_0x(byte), "TSDATA"});
    default:
      break;
  }
  // Inside a sub-negotiation: the sub-negotiation machine passed over the byte.
  switch (driver.ulSubState) {
    case SS_START:
      if (byte == kTelnetOptTermType) {
        return make_fsm_trace(kVtyInfoSubNeg, {"SS_START", "TERMTYPE", "SS_TERMTYPE"});
      }
      return make_fsm_trace(kVtyInfoSubNeg, {"SS_START", trace_hex_0x(byte), "SS_END"});
    case SS_TERMTYPE:
      if (byte == kTelnetTermTypeIs)
        return make_fsm_trace(kVtyInfoSubNeg, {"SS_TERMTYPE", "IS", "SS_IS"});
      return make_fsm_trace(kVtyInfoSubNeg, {"SS_TERMTYPE", trace_hex_0x(byte), "SS_END"});
    default:
      return make_fsm_trace(kVtyInfoSubNeg, {"SS_END", trace_hex_0x(byte), "SS_END"});
  }
}

VtyFsmTrace trace_data(const VTYDRV& driver, uint8_t byte) {
  if (driver.ulState == TSIAC) {
    return make_fsm_trace(kVtyInfoNvtShort, {"TSIAC", "IAC ( Interrupt As Command)", "TSDATA"});
  }
  return make_fsm_trace(kVtyInfoNvtShort, {"TSDATA", trace_data_byte(byte), "TSDATA"});
}

std::string trace_data_byte(uint8_t byte) {
  return byte >= kFirstShown && byte <= kLastShown ? std::string(kShownMask) : trace_hex_0x(byte);
}

VtyFsmTrace trace_sub_neg(const VTYDRV& driver, uint8_t byte) {
  constexpr const char* kAction = "pass the character to SubNeg FSM";
  if (driver.ulState == TSSUBIAC) {
    return make_fsm_trace(kVtyInfoNvt, {"TSSUBIAC", trace_hex_0x(byte), "TSSUBNEG", kAction});
  }
  if (byte == kTelnetIac)
    return make_fsm_trace(kVtyInfoNvt, {"TSSUBNEG", kIacText, "TSSUBIAC", kAction});
  return make_fsm_trace(kVtyInfoNvt, {"TSSUBNEG", trace_hex_0x(byte), "TSSUBNEG", kAction});
}

VtyFsmTrace trace_term_type_end(const VTYDRV& before, TermTypeVerdict verdict) {
  std::string judged;
  std::string action = "receive this term type";
  std::string next = "SS_END";
  switch (verdict) {
    case TermTypeVerdict::kVt100:
      judged = before.szTermType;
      break;
    case TermTypeVerdict::kFirstAgain:
      judged = " not \"VT100\"\r\n\tbut the term type is the first term type";
      break;
    case TermTypeVerdict::kRepeated:
      judged = " not \"VT100\"\r\n\tbut the term type is the one given before";
      break;
    case TermTypeVerdict::kAskAgain: {
      const bool no_first = before.szFirstTermType[0] == '\0';
      judged = "\r\n not \"VT100\"\r\n\tthe term type is not the first term type";
      if (no_first) judged += "\r\n\tthe first term type is NULL";
      action = no_first ? "record the term type as first term type" : "";
      action += "\r\n\tclear the term type to NULL\r\n\tsend \"IAC SB TERMTYPE SEND IAC SE\"";
      next = " SS_END";
      break;
    }
  }
  return make_fsm_trace(kVtyInfoSubTermEnd, {"SS_IS", kIacText, before.szTermType,
                                             before.szFirstTermType, judged, action, next});
}

}  // namespace yrn
