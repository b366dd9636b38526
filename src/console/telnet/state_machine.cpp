#include "console/telnet/state_machine.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "base/scope_exit.h"
#include "console/telnet/transition_trace.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kNul = 0;
constexpr uint8_t kUnsetCell = 0xFF;

VtyFsmResult VTY_FsmNoOp(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);
VtyFsmResult VTY_FsmData(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);
VtyFsmResult VTY_FsmDataMark(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);
VtyFsmResult VTY_FsmOptionCmd(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);
VtyFsmResult VTY_FsmSubNeg(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);
VtyFsmResult VTY_FsmSubNegEnd(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);
VtyFsmResult VTY_FsmInvalid(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);
VtyFsmResult VTY_FsmWillOther(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);
VtyFsmResult VTY_FsmDoOther(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);
VtyFsmResult VTY_FsmEcho(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);
VtyFsmResult VTY_FsmNoGa(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);
VtyFsmResult VTY_FsmSendBinary(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);
VtyFsmResult VTY_FsmRecvBinary(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);
VtyFsmResult VTY_FsmTermType(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);
VtyFsmResult VTY_FsmTermTypeIs(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);

constexpr VtyFsmRow kEndRow{kVtyFsmEndState, kVtyFsmAnyByte, kVtyFsmEndState, VTY_FsmInvalid};

constexpr VtyFsmRow kMainRows[] = {
    {TSDATA, kTelnetIac, TSIAC, VTY_FsmNoOp},
    {TSDATA, kVtyFsmAnyByte, TSDATA, VTY_FsmData},
    {TSIAC, kTelnetIac, TSDATA, VTY_FsmData},
    {TSIAC, kTelnetSb, TSSUBNEG, VTY_FsmNoOp},
    {TSIAC, kTelnetNop, TSDATA, VTY_FsmNoOp},
    {TSIAC, kTelnetDm, TSDATA, VTY_FsmDataMark},
    {TSIAC, kTelnetWill, TSWOPT, VTY_FsmOptionCmd},
    {TSIAC, kTelnetWont, TSWOPT, VTY_FsmOptionCmd},
    {TSIAC, kTelnetDo, TSDOPT, VTY_FsmOptionCmd},
    {TSIAC, kTelnetDont, TSDOPT, VTY_FsmOptionCmd},
    {TSIAC, kVtyFsmAnyByte, TSDATA, VTY_FsmNoOp},
    {TSSUBNEG, kTelnetIac, TSSUBIAC, VTY_FsmSubNeg},
    {TSSUBNEG, kVtyFsmAnyByte, TSSUBNEG, VTY_FsmSubNeg},
    {TSSUBIAC, kTelnetSe, TSDATA, VTY_FsmSubNegEnd},
    {TSSUBIAC, kVtyFsmAnyByte, TSSUBNEG, VTY_FsmSubNeg},
    {TSWOPT, kTelnetOptTermType, TSDATA, VTY_FsmTermType},
    {TSWOPT, kTelnetOptBinary, TSDATA, VTY_FsmRecvBinary},
    {TSWOPT, kVtyFsmAnyByte, TSDATA, VTY_FsmWillOther},
    {TSDOPT, kTelnetOptEcho, TSDATA, VTY_FsmEcho},
    {TSDOPT, kTelnetOptSga, TSDATA, VTY_FsmNoGa},
    {TSDOPT, kTelnetOptBinary, TSDATA, VTY_FsmSendBinary},
    {TSDOPT, kVtyFsmAnyByte, TSDATA, VTY_FsmDoOther},
    kEndRow,
};

constexpr VtyFsmRow kSubRows[] = {
    {SS_START, kTelnetOptTermType, SS_TERMTYPE, VTY_FsmNoOp},
    {SS_START, kVtyFsmAnyByte, SS_END, VTY_FsmNoOp},
    {SS_TERMTYPE, kTelnetTermTypeIs, SS_IS, VTY_FsmNoOp},
    {SS_TERMTYPE, kVtyFsmAnyByte, SS_END, VTY_FsmNoOp},
    {SS_IS, kTelnetIac, SS_END, VTY_FsmTermTypeIs},
    {SS_IS, kVtyFsmAnyByte, SS_IS, VTY_FsmTermTypeIs},
    {SS_END, kVtyFsmAnyByte, SS_END, VTY_FsmNoOp},
    kEndRow,
};

template <uint32_t States>
using FsmMatrix = std::array<std::array<uint8_t, 256>, States>;

// A specific row replaces whatever came before it; an any-row fills only the cells still unset.
template <uint32_t States>
constexpr FsmMatrix<States> VTY_FsmBuild(std::span<const VtyFsmRow> table) {
  FsmMatrix<States> matrix{};
  for (auto& cells : matrix) cells.fill(kUnsetCell);
  for (size_t row = 0; (table[row].state & 0xFF) != kVtyFsmEndState; ++row) {
    auto& cells = matrix[table[row].state & 0xFF];
    if (table[row].input == kVtyFsmAnyByte) {
      for (auto& cell : cells) {
        if (cell == kUnsetCell) cell = static_cast<uint8_t>(row);
      }
    } else {
      cells[table[row].input & 0xFF] = static_cast<uint8_t>(row);
    }
  }
  for (auto& cells : matrix) std::ranges::replace(cells, kUnsetCell, uint8_t{0});
  return matrix;
}

// Compiled with the program: no connection can come before it.
constexpr FsmMatrix<kVtyTelnetStates> kMainMatrix = VTY_FsmBuild<kVtyTelnetStates>(kMainRows);
constexpr FsmMatrix<kVtySubNegStates> kSubMatrix = VTY_FsmBuild<kVtySubNegStates>(kSubRows);

// The trace is built only when the switch is on: the receive path allocates nothing otherwise.
template <typename MakeTrace>
void trace_with(TelnetHooks& hooks, MakeTrace make) {
  if (hooks.fsm_tracing()) hooks.trace_fsm(make());
}

// Appends to the pending bytes, which never exceed the buffer less its NUL, and sends at once.
void queue_nego(VTYDRV& driver, TelnetHooks& hooks, ByteView bytes) {
  if (driver.ulNegoLen + bytes.size() >= kVtyNegoBufSize) VTY_SendNego(driver, hooks);
  std::ranges::copy(bytes, driver.ucNegoBuf + driver.ulNegoLen);
  driver.ulNegoLen += static_cast<uint32_t>(bytes.size());
  driver.ucNegoBuf[driver.ulNegoLen] = 0;
}

void answer(VTYDRV& driver, TelnetHooks& hooks, uint8_t command, uint8_t option) {
  const uint8_t bytes[] = {kTelnetIac, command, option};
  queue_nego(driver, hooks, bytes);
  VTY_SendNego(driver, hooks);
}

void ask_term_type(VTYDRV& driver, TelnetHooks& hooks) {
  const uint8_t bytes[] = {kTelnetIac,          kTelnetSb,  kTelnetOptTermType,
                           kTelnetTermTypeSend, kTelnetIac, kTelnetSe};
  queue_nego(driver, hooks, bytes);
  VTY_SendNego(driver, hooks);
}

bool is_command(const VTYDRV& driver, uint8_t command) { return driver.ucOptionCmd == command; }

std::string_view text(const char* field) { return field; }

void copy_text(char (&to)[kVtyTermTypeMax + 1], std::string_view from) {
  const size_t size = std::min(from.size(), kVtyTermTypeMax);
  std::memcpy(to, from.data(), size);
  to[size] = '\0';
}

VtyFsmResult VTY_FsmNoOp(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte) {
  trace_with(hooks, [&] { return trace_no_op(driver, byte); });
  return VtyFsmResult::kContinue;
}

// A reverse-telnet client's bytes all go to the redirected line; its Ctrl-] ends the pass.
VtyFsmResult VTY_FsmData(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte) {
  driver.ucAfterCr = byte == kCr ? 1 : 0;
  if (!hooks.input_hidden()) trace_with(hooks, [&] { return trace_data(driver, byte); });
  if (driver.ulPortKind != kVtyPortReverseTelnet) {
    hooks.line_receive(ByteView(&byte, 1));
    return VtyFsmResult::kContinue;
  }
  hooks.line_transmit(byte);
  if (byte != kTelnetCtrlBracket) return VtyFsmResult::kContinue;
  hooks.release_redirect();
  return VtyFsmResult::kStop;
}

VtyFsmResult VTY_FsmDataMark(VTYDRV& driver, TelnetHooks& hooks, uint8_t /*byte*/) {
  driver.ucSynching = 0;
  trace_with(hooks, [] {
    return make_fsm_trace(kVtyInfoNvt, {"TSIAC", "DM ( Data Mark )", "TSDATA", "Synching = 0 "});
  });
  return VtyFsmResult::kContinue;
}

VtyFsmResult VTY_FsmOptionCmd(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte) {
  driver.ucOptionCmd = byte;
  trace_with(hooks, [&] {
    const std::string command = trace_option_command(byte);
    const bool will_or_wont = byte == kTelnetWill || byte == kTelnetWont;
    return make_fsm_trace(kVtyInfoNvt, {"TSIAC", command, will_or_wont ? "TSWOPT" : "TSDOPT",
                                        "OptionCmd = " + command});
  });
  return VtyFsmResult::kContinue;
}

VtyFsmResult VTY_FsmSubNeg(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte) {
  const VtyFsmRow& row = VTY_FsmSubRow(driver.ulSubState, byte);
  row.action(driver, hooks, byte);
  driver.ulSubState = row.next & 0xFF;
  trace_with(hooks, [&] { return trace_sub_neg(driver, byte); });
  return VtyFsmResult::kContinue;
}

VtyFsmResult VTY_FsmSubNegEnd(VTYDRV& driver, TelnetHooks& hooks, uint8_t /*byte*/) {
  driver.ulSubState = SS_START;
  trace_with(hooks, [] {
    return make_fsm_trace(
        kVtyInfoNvt, {"TSSSUBIAC", "SE ( Subnegotiate End )", "TSDATA", "reset the SubNeg FSM"});
  });
  return VtyFsmResult::kContinue;
}

VtyFsmResult VTY_FsmInvalid(VTYDRV& /*driver*/, TelnetHooks& /*hooks*/, uint8_t /*byte*/) {
  VOS_Assert_X(false);
  return VtyFsmResult::kContinue;
}

// Refusals of unsupported options. A WONT is answered once per connection, which bounds the
// exchange with a client that answers every DONT.
VtyFsmResult VTY_FsmWillOther(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte) {
  if (is_command(driver, kTelnetWill)) {
    answer(driver, hooks, kTelnetDont, byte);
    trace_with(hooks, [&] {
      return make_fsm_trace(kVtyInfoNvtCmd, {"TSWOPT", "WILL", trace_hex(byte), "TSDATA",
                                             "send \"IAC DONT " + trace_hex_0x(byte) + "\" "});
    });
  } else if (driver.ulWontAnswered != 1) {
    driver.ulWontAnswered = 1;
    answer(driver, hooks, kTelnetDont, byte);
  }
  return VtyFsmResult::kContinue;
}

VtyFsmResult VTY_FsmDoOther(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte) {
  if (!is_command(driver, kTelnetDo)) return VtyFsmResult::kContinue;
  answer(driver, hooks, kTelnetWont, byte);
  trace_with(hooks, [&] {
    return make_fsm_trace(kVtyInfoNvtCmd, {"TSDOPT", "DO", trace_hex(byte), "TSDATA",
                                           "send \"IAC WONT " + trace_hex_0x(byte) + "\" "});
  });
  return VtyFsmResult::kContinue;
}

// One option that the client switches: `on_command` turns it on and the other command of its pair
// off, each with its answer; a command that matches the current value needs none.
struct ToggledOption {
  uint8_t VTYDRV::*flag;
  uint8_t option;
  uint8_t on_command;
  uint8_t on_answer;
  uint8_t off_answer;
  const char* main_state;
  const char* option_text;
  const char* flag_name;
  const char* action_option;  // the names inside the action text
  const char* action_flag;
};

std::string toggle_action(const ToggledOption& option, bool changed, bool turn_on) {
  if (!changed) return "NULL";
  const uint8_t sent = turn_on ? option.on_answer : option.off_answer;
  return std::string("send \"IAC ") + trace_option_command(sent) + " " + option.action_option +
         "\"" + (option.option == kTelnetOptEcho ? ") " : "") + "\r\n\t\t" + option.action_flag +
         " = " + (turn_on ? "1" : "0");
}

VtyFsmResult toggle(VTYDRV& driver, TelnetHooks& hooks, const ToggledOption& option) {
  const uint8_t before = driver.*option.flag;
  const bool turn_on = is_command(driver, option.on_command);
  const bool changed = turn_on != (before == 1);
  if (changed) {
    driver.*option.flag = turn_on ? 1 : 0;
    answer(driver, hooks, turn_on ? option.on_answer : option.off_answer, option.option);
  }
  trace_with(hooks, [&] {
    return make_fsm_trace(
        kVtyInfoNvtState,
        {option.main_state, option.option_text, trace_option_command(driver.ucOptionCmd),
         std::string(option.flag_name) + " = " + std::to_string(before), "TSDATA",
         toggle_action(option, changed, turn_on)});
  });
  return VtyFsmResult::kContinue;
}

constexpr ToggledOption kEchoOption{.flag = &VTYDRV::ucEcho,
                                    .option = kTelnetOptEcho,
                                    .on_command = kTelnetDo,
                                    .on_answer = kTelnetWill,
                                    .off_answer = kTelnetWont,
                                    .main_state = "TSDOPT",
                                    .option_text = "ECHO",
                                    .flag_name = "ECHO",
                                    .action_option = "ECHO",
                                    .action_flag = "Echo"};
constexpr ToggledOption kNoGaOption{.flag = &VTYDRV::ucNoGa,
                                    .option = kTelnetOptSga,
                                    .on_command = kTelnetDo,
                                    .on_answer = kTelnetWill,
                                    .off_answer = kTelnetWont,
                                    .main_state = "TSDOPT",
                                    .option_text = "NOGA ( NO Go Ahead )",
                                    .flag_name = "NOGA",
                                    .action_option = "NOGA",
                                    .action_flag = "NOGA"};
constexpr ToggledOption kSendBinaryOption{.flag = &VTYDRV::ucSendBinary,
                                          .option = kTelnetOptBinary,
                                          .on_command = kTelnetDo,
                                          .on_answer = kTelnetWill,
                                          .off_answer = kTelnetWont,
                                          .main_state = "TSDOPT",
                                          .option_text = "TXBINARY ( Transition Binary )",
                                          .flag_name = "SendBinary",
                                          .action_option = "TXBINARY",
                                          .action_flag = "SendBinary"};
constexpr ToggledOption kRecvBinaryOption{.flag = &VTYDRV::ucRecvBinary,
                                          .option = kTelnetOptBinary,
                                          .on_command = kTelnetWill,
                                          .on_answer = kTelnetDo,
                                          .off_answer = kTelnetDont,
                                          .main_state = "TSWOPT",
                                          .option_text = "TXBINARY ( Transition Binary )",
                                          .flag_name = "RecvBinary",
                                          .action_option = "TXBINARY",
                                          .action_flag = "RecvBinary"};

VtyFsmResult VTY_FsmEcho(VTYDRV& driver, TelnetHooks& hooks, uint8_t /*byte*/) {
  return toggle(driver, hooks, kEchoOption);
}

VtyFsmResult VTY_FsmNoGa(VTYDRV& driver, TelnetHooks& hooks, uint8_t /*byte*/) {
  return toggle(driver, hooks, kNoGaOption);
}

VtyFsmResult VTY_FsmSendBinary(VTYDRV& driver, TelnetHooks& hooks, uint8_t /*byte*/) {
  return toggle(driver, hooks, kSendBinaryOption);
}

VtyFsmResult VTY_FsmRecvBinary(VTYDRV& driver, TelnetHooks& hooks, uint8_t /*byte*/) {
  return toggle(driver, hooks, kRecvBinaryOption);
}

VtyFsmResult VTY_FsmTermType(VTYDRV& driver, TelnetHooks& hooks, uint8_t /*byte*/) {
  const bool will = is_command(driver, kTelnetWill);
  if (will) {
    ask_term_type(driver, hooks);
    driver.szFirstTermType[0] = driver.szTermType[0] = driver.szLastTermType[0] = '\0';
    driver.szPrevTermType[0] = '\0';
  } else {
    if (driver.ulTermTypeRefused == 0) answer(driver, hooks, kTelnetDont, kTelnetOptTermType);
    driver.ulTermTypeRefused = 1;
  }
  trace_with(hooks, [will] {
    return make_fsm_trace(kVtyInfoNvtCmd, {"TSWOPT", will ? "WILL" : "WONT", "TERMTYPE", "TSDATA",
                                           will ? "send \"IAC SB TERMTYPE SEND IAC SE\""
                                                : "send \"IAC DONT TERMTYPE\""});
  });
  return VtyFsmResult::kContinue;
}

TermTypeVerdict judge_term_type(const VTYDRV& driver) {
  const std::string_view offered = text(driver.szTermType);
  if (offered == "VT100" || offered == "vt100") return TermTypeVerdict::kVt100;
  if (offered == text(driver.szFirstTermType)) return TermTypeVerdict::kFirstAgain;
  if (offered == text(driver.szPrevTermType)) return TermTypeVerdict::kRepeated;
  return TermTypeVerdict::kAskAgain;
}

// The bytes after IAC SB TERMINAL-TYPE IS, up to the IAC of the closing IAC SE. The type is
// taken when it is VT100, when the client has gone round its list to the first one, or when it
// gives the same one twice running; otherwise the client is asked for its next.
VtyFsmResult VTY_FsmTermTypeIs(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte) {
  if (byte != kTelnetIac) {
    const size_t size = std::strlen(driver.szTermType);
    if (size < kVtyTermTypeMax && byte != kNul) {
      driver.szTermType[size] = static_cast<char>(byte);
      driver.szTermType[size + 1] = '\0';
    }
    trace_with(hooks, [&] {
      return make_fsm_trace(kVtyInfoSubTerm,
                            {"SS_IS", trace_hex_0x(byte), driver.szTermType, driver.szFirstTermType,
                             "append the input character to the \r\n\tterm type", "SS_IS"});
    });
    return VtyFsmResult::kContinue;
  }
  const TermTypeVerdict verdict = judge_term_type(driver);
  trace_with(hooks, [&] { return trace_term_type_end(driver, verdict); });
  if (verdict == TermTypeVerdict::kAskAgain) {
    if (driver.szFirstTermType[0] == '\0') copy_text(driver.szFirstTermType, driver.szTermType);
    copy_text(driver.szPrevTermType, driver.szTermType);
    ask_term_type(driver, hooks);
  } else {
    copy_text(driver.szLastTermType, driver.szTermType);
  }
  driver.szTermType[0] = '\0';
  return VtyFsmResult::kContinue;
}

// A read of one line-end byte after a read of the other is the second half of a CR LF or LF CR.
bool drop_lone_line_end(VTYDRV& driver, ByteView chunk) {
  const bool lone_line_end =
      chunk.size() == 1 && driver.ulState == TSDATA && (chunk[0] == kCr || chunk[0] == kLf);
  if (!lone_line_end) {
    driver.ucLastEol = 0;
    return false;
  }
  if (driver.ucLastEol == 0) driver.ucLastEol = chunk[0];
  return driver.ucLastEol != chunk[0];
}

// Within a read the first CR or LF fixes the line end; the other one is skipped, and so is the NUL
// of a CR NUL unless the client sends binary.
bool skip_data_byte(VTYDRV& driver, uint8_t& line_end, uint8_t byte) {
  if (byte == kNul && driver.ucAfterCr == 1 && driver.ucRecvBinary == 0) {
    driver.ucAfterCr = 0;
    return true;
  }
  if (byte != kCr && byte != kLf) return false;
  if (line_end == 0) line_end = byte;
  return byte != line_end;
}

// The read as the negotiate switch shows it: its telnet commands without the data bytes among
// them, which may be a password typed on a command line.
void trace_received(const VTYDRV& driver, TelnetHooks& hooks, ByteView chunk) {
  std::array<uint8_t, kVtyRecvBufSize> shown{};
  size_t count = 0;
  uint32_t state = driver.ulState;
  for (const uint8_t byte : chunk) {
    const VtyFsmRow& row = VTY_FsmMainRow(state, byte);
    if (row.action != VTY_FsmData) {
      shown[count++] = byte;
    } else if (state == TSIAC && count > 0) {
      --count;  // the IAC of an IAC IAC is half of a data byte
    }
    state = row.next & 0xFF;
  }
  hooks.trace_negotiation(VtyNegoDirection::kReceived, ByteView(shown).first(count));
}

// The hooks of one read: its data bytes are gathered and go to the line in one call at the end,
// whichever way the read ends; everything else passes through at once.
class DataBatch final : public TelnetHooks {
 public:
  explicit DataBatch(TelnetHooks& hooks) : hooks_(hooks) {}
  DataBatch(const DataBatch&) = delete;
  DataBatch& operator=(const DataBatch&) = delete;
  ~DataBatch() override {
    if (size_ == 0) return;
    hooks_.line_receive(ByteView(bytes_).first(size_));
    explicit_bzero(bytes_.data(), size_);  // the bytes may be a typed password
  }

  void line_receive(ByteView bytes) override {
    // A read holds no more data bytes than the receive buffer; the check only bounds the copy.
    const size_t taken = std::min(bytes.size(), bytes_.size() - size_);
    std::ranges::copy(bytes.first(taken), bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += taken;
  }
  void line_transmit(uint8_t byte) override { hooks_.line_transmit(byte); }
  void release_redirect() override { hooks_.release_redirect(); }
  void send(ByteView bytes) override { hooks_.send(bytes); }
  bool fsm_tracing() const override { return hooks_.fsm_tracing(); }
  bool negotiate_tracing() const override { return hooks_.negotiate_tracing(); }
  bool input_hidden() const override { return hooks_.input_hidden(); }
  void trace_fsm(const VtyFsmTrace& trace) override { hooks_.trace_fsm(trace); }
  void trace_negotiation(VtyNegoDirection direction, ByteView bytes) override {
    hooks_.trace_negotiation(direction, bytes);
  }

 private:
  TelnetHooks& hooks_;
  std::array<uint8_t, kVtyRecvBufSize> bytes_{};
  size_t size_ = 0;
};

}  // namespace

const VtyFsmRow& VTY_FsmMainRow(uint32_t state, uint8_t byte) {
  return kMainRows[kMainMatrix[state % kVtyTelnetStates][byte]];
}

const VtyFsmRow& VTY_FsmSubRow(uint32_t state, uint8_t byte) {
  return kSubRows[kSubMatrix[state % kVtySubNegStates][byte]];
}

uint32_t VTY_FsmProcess(VTYDRV& driver, TelnetHooks& hooks) {
  const size_t length = std::min<size_t>(driver.ulRecvLen, kVtyRecvBufSize);
  // The read may hold a typed password: once the machine has taken it, nothing of it stays.
  const ScopeExit wipe([&] { std::memset(driver.ucRecvBuf, 0, length); });
  const ByteView chunk = ByteView(driver.ucRecvBuf).first(length);
  if (hooks.negotiate_tracing()) trace_received(driver, hooks, chunk);
  if (drop_lone_line_end(driver, chunk)) return 0;
  DataBatch batch(hooks);
  uint8_t line_end = 0;
  ByteReader reader(chunk);
  while (!reader.empty()) {
    const uint8_t byte = reader.u8();
    const bool data = driver.ulState == TSDATA && byte != kTelnetIac;
    if (data && skip_data_byte(driver, line_end, byte)) continue;
    const VtyFsmRow& row = VTY_FsmMainRow(driver.ulState, byte);
    if (row.action(driver, batch, byte) == VtyFsmResult::kStop) return 1;
    driver.ulState = row.next & 0xFF;
  }
  return 0;
}

uint32_t VTY_SendNego(VTYDRV& driver, TelnetHooks& hooks) {
  if (driver.ulNegoLen == 0) return 1;
  const ByteView pending = ByteView(driver.ucNegoBuf).first(driver.ulNegoLen);
  if (hooks.negotiate_tracing()) hooks.trace_negotiation(VtyNegoDirection::kSent, pending);
  hooks.send(pending);
  driver.ulNegoLen = 0;
  driver.ucNegoBuf[0] = 0;
  return 0;
}

void VTY_StartNegotiation(VTYDRV& driver, TelnetHooks& hooks) {
  const uint8_t will_echo[] = {kTelnetIac, kTelnetWill, kTelnetOptEcho};
  for (int copy = 0; copy < 3; ++copy) queue_nego(driver, hooks, will_echo);
  VTY_SendNego(driver, hooks);
  const uint8_t sga_and_term_type[] = {kTelnetIac, kTelnetWill, kTelnetOptSga,
                                       kTelnetIac, kTelnetDo,   kTelnetOptTermType};
  queue_nego(driver, hooks, sga_and_term_type);
  driver.ulWontAnswered = 0;
  const uint8_t do_naws[] = {kTelnetIac, kTelnetDo, kTelnetOptNaws};
  queue_nego(driver, hooks, do_naws);
  VTY_SendNego(driver, hooks);
}

}  // namespace yrn
