// The bytes of a telnet client, in reads of any size, on a telnet, reverse-telnet or raw
// connection: through the read passes of the VTY task and the telnet machine to the line.

#include <algorithm>
#include <cstring>

#include "console/telnet/recording_hooks.h"
#include "console/telnet/state_machine.h"
#include "console/vty/client_reads.h"
#include "fuzz/harness.h"
#include "net/socket/errors.h"
#include "support/pattern.h"

namespace yrn::test {
namespace {

// A socket whose reads are those of the input: each a length, then as many bytes; a length of 0
// is a socket with nothing more for the pass, and the end of the input the end of the stream.
class InputConnection : public RecordingHooksOver<VtyConnection> {
 public:
  explicit InputConnection(Input& input) : input_(input) {}

  int32_t read(MutableBytes into) override {
    ++reads;
    if (input_.empty()) return 0;
    const size_t length = input_.u16() % (into.size() + 1);
    if (length == 0) return kEInProgress;
    const Bytes bytes = input_.copy(length);
    std::ranges::copy(bytes, into.begin());
    given += bytes.size();
    return static_cast<int32_t>(bytes.size());
  }
  void raw_transmit(ByteView bytes) override {
    transmitted.insert(transmitted.end(), bytes.begin(), bytes.end());
  }
  bool released() const override { return releases > 0; }

  size_t reads = 0;
  size_t given = 0;

 private:
  Input& input_;
};

void run(Input input) {
  VTYDRV driver;
  driver.ulPortKind = input.u8() % 3;
  InputConnection connection(input);
  const uint8_t switches = input.u8();
  connection.fsm = (switches & 1) != 0;
  connection.negotiate = (switches & 2) != 0;
  connection.hidden = (switches & 4) != 0;
  if (driver.ulPortKind != kVtyPortRaw) VTY_StartNegotiation(driver, connection);
  uint32_t bytes_read = 0;
  while (!input.empty() && !connection.released()) {
    const size_t given = connection.given;
    const size_t reads = connection.reads;
    const int deliveries = connection.deliveries;
    uint32_t share = kVtyReadShare;
    const VtyReadEnd end = vty_read_connection(driver, connection, share, bytes_read);
    const size_t read = connection.given - given;
    expect(read < kVtyReadShare + kVtyRecvBufSize, "a pass reads no more than its share");
    expect((end == VtyReadEnd::kShareSpent) == (share == 0), "a spent share ends the pass");
    expect(end != VtyReadEnd::kReleased || connection.released(), "only a release ends it so");
    expect(end != VtyReadEnd::kEnded || input.empty(), "only the stream's end ends it so");
    expect(connection.deliveries - deliveries <= static_cast<int>(connection.reads - reads),
           "each read gives the line its data in one call at most");
    expect(driver.ulNegoLen == 0, "every answer is sent at once");
    expect(driver.ulState < kVtyTelnetStates && driver.ulSubState < kVtySubNegStates,
           "the states are known");
    expect(std::strlen(driver.szTermType) <= kVtyTermTypeMax, "the terminal type is bounded");
  }
  expect(bytes_read == connection.given, "every byte read is counted");
  expect(connection.received.size() + connection.transmitted.size() <= connection.given,
         "no byte is made up");
  if (driver.ulPortKind == kVtyPortRaw) {
    expect(connection.received.empty(), "a raw connection skips the machine");
  }
  for (const Bytes& batch : connection.sends) {
    expect(batch.size() < kVtyNegoBufSize, "batches fit");
  }
}

// A port kind, the switches, then reads, each with its length.
std::vector<Bytes> seeds() {
  return {
      from_hex("00 03 0015 fffd01 fffd03 fffb18 fffb1f fffa1f00500018fff0"),
      from_hex("00 04 000b fffa1800 5854455f4d fff0 0003 61620d 0000 0002 0d0a"),
      from_hex("01 00 0005 61620d001d"),
      from_hex("02 00 0003 78 1d 79 0002 7a1d"),
  };
}

}  // namespace

const FuzzTarget kFuzzTarget{seeds, nullptr, run};

}  // namespace yrn::test
