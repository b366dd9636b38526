// The bytes of a telnet client, in reads of any size, on a telnet or a reverse-telnet connection.

#include <cstring>

#include "console/telnet/recording_hooks.h"
#include "console/telnet/state_machine.h"
#include "fuzz/harness.h"
#include "support/pattern.h"

namespace yrn::test {
namespace {

void run(Input input) {
  VTYDRV driver;
  driver.ulPortKind = input.u8() % 2 == 0 ? kVtyPortTelnet : kVtyPortReverseTelnet;
  RecordingHooks hooks;
  const uint8_t switches = input.u8();
  hooks.fsm = (switches & 1) != 0;
  hooks.negotiate = (switches & 2) != 0;
  hooks.hidden = (switches & 4) != 0;
  VTY_StartNegotiation(driver, hooks);
  size_t given = 0;
  while (!input.empty()) {
    const Bytes read = input.copy(input.u16() % (kVtyRecvBufSize + 1));
    given += read.size();
    feed(driver, hooks, read);
    expect(driver.ulNegoLen == 0, "every answer is sent at once");
    expect(driver.ulState < kVtyTelnetStates && driver.ulSubState < kVtySubNegStates,
           "the states are known");
    expect(std::strlen(driver.szTermType) <= kVtyTermTypeMax, "the terminal type is bounded");
  }
  expect(hooks.received.size() + hooks.transmitted.size() <= given, "no byte is made up");
  for (const Bytes& batch : hooks.sends) expect(batch.size() < kVtyNegoBufSize, "batches fit");
}

// A port kind, the switches, then reads with their lengths.
std::vector<Bytes> seeds() {
  return {
      from_hex("00 03 0015 fffd01 fffd03 fffb18 fffb1f fffa1f00500018fff0"),
      from_hex("00 04 000b fffa1800 5854455f4d fff0 0003 61620d"),
      from_hex("01 00 0005 61620d001d"),
  };
}

}  // namespace

const FuzzTarget kFuzzTarget{seeds, nullptr, run};

}  // namespace yrn::test
