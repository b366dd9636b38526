/*
 * Feeds raw client bytes to the telnet state machine and checks what comes out: data for the line,
 * answers for the client, and traces. The tests that read make a driver and recording hooks and
 * pass their reads through feed(). The driver carries the machine's state from read to read, so
 * one telnet sequence may be spread over several feeds of the same driver. Tables cover line ends,
 * options and terminal types; further tests cover reverse telnet, split points, random noise and
 * the masking of typed characters in traces.
 */
#include "console/telnet/state_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "console/telnet/transition_trace.h"
#include "recording_hooks.h"

namespace yrn::test {
namespace {

constexpr uint8_t IAC = kTelnetIac;
constexpr uint8_t WILL = kTelnetWill;
constexpr uint8_t WONT = kTelnetWont;
constexpr uint8_t DO = kTelnetDo;
constexpr uint8_t DONT = kTelnetDont;
constexpr uint8_t SB = kTelnetSb;
constexpr uint8_t SE = kTelnetSe;
constexpr uint8_t TTYPE = kTelnetOptTermType;
// CR and LF also appear as option codes in the read table, where a 13 or 10 after DO or WILL must
// not be taken for a line end.
constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The name goes in as it is. Telnet would want a 255 inside it doubled, so callers pass plain
// ASCII names.
Bytes term_type_is(const std::string& name) {
  Bytes bytes{IAC, SB, TTYPE, kTelnetTermTypeIs};
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.insert(bytes.end(), {IAC, SE});
  return bytes;
}

// Compared with whole batches of hooks.sends, so an ask is recognised when it goes out as a send
// of its own, not joined to another answer.
const Bytes kAskTermType{IAC, SB, TTYPE, kTelnetTermTypeSend, IAC, SE};

// Looks up each state with each of the 256 byte values. A cell that points to another state's row,
// or to a row for a different byte, fails here before it can misroute a session.
TEST(TelnetMatrix, EveryCellNamesARowOfItsStateThatTakesTheByte) {
  for (uint32_t state = 0; state < kVtyTelnetStates; ++state) {
    // An int, because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int byte = 0; byte < 256; ++byte) {
      const VtyFsmRow& row = VTY_FsmMainRow(state, static_cast<uint8_t>(byte));
      EXPECT_EQ(row.state, state) << byte;
      EXPECT_TRUE(row.input == byte || row.input == kVtyFsmAnyByte) << state << " " << byte;
    }
  }
  for (uint32_t state = 0; state < kVtySubNegStates; ++state) {
    for (int byte = 0; byte < 256; ++byte) {
      const VtyFsmRow& row = VTY_FsmSubRow(state, static_cast<uint8_t>(byte));
      EXPECT_EQ(row.state, state) << byte;
      EXPECT_TRUE(row.input == byte || row.input == kVtyFsmAnyByte) << state << " " << byte;
    }
  }
  // A byte row written before the any-row of its state still wins over it.
  EXPECT_EQ(VTY_FsmMainRow(TSIAC, SB).next, TSSUBNEG);
  EXPECT_EQ(VTY_FsmMainRow(TSSUBIAC, SE).next, TSDATA);
  EXPECT_EQ(VTY_FsmSubRow(SS_IS, IAC).next, SS_END);
}

// Each element of reads is one feed. Spreading a sequence over elements therefore tests what the
// driver remembers between reads, while line and sent hold the totals over all of them.
struct ReadCase {
  const char* name;
  std::vector<Bytes> reads;
  Bytes line;  // what the line's receive operation gets
  Bytes sent;  // what the client gets
};

class TelnetReads : public testing::TestWithParam<ReadCase> {};

// One driver and one recorder serve all reads of a case. The answers are compared joined together,
// so a case does not fix how they are grouped into sends.
TEST_P(TelnetReads, GiveTheLineItsDataAndTheClientItsAnswers) {
  VTYDRV driver;
  RecordingHooks hooks;
  for (const Bytes& read : GetParam().reads) feed(driver, hooks, read);
  EXPECT_EQ(hooks.received, GetParam().line);
  EXPECT_EQ(hooks.sent(), GetParam().sent);
  // An answer still in the negotiation buffer after the last read would never have reached the
  // client.
  EXPECT_EQ(driver.ulNegoLen, 0u);
}

// Line ends: the second byte of CR LF, LF CR or CR NUL is dropped, even when it comes in the next
// read. A command between CR and NUL does not part them, but IAC IAC does, since it is a data
// byte: CR 255 255 0 gives CR 255 0. Options: an answer goes out when something changes, so DONT 1
// sent twice gets one WONT 1. The answer to WONT for other options is given once in total: after
// WONT 5 has got DONT 5, WONT 7 gets nothing.
const ReadCase kReadCases[] = {
    {"Data", {text_bytes("ab")}, text_bytes("ab"), {}},
    {"IacIacIsOneByte", {{'a', IAC, IAC, 'b'}}, {'a', 255, 'b'}, {}},
    {"IacIacSplit", {{'a', IAC}, {IAC, 'b'}}, {'a', 255, 'b'}, {}},
    {"CrLfGivesCr", {{'x', CR, LF}}, {'x', CR}, {}},
    {"LfCrGivesLf", {{LF, CR, 'y', CR}}, {LF, 'y'}, {}},
    {"CrNulGivesCr", {{'x', CR, 0}}, {'x', CR}, {}},
    {"CrNulSplitGivesCr", {{'x', CR}, {0}}, {'x', CR}, {}},
    {"NulAloneStays", {{'x', 0}}, {'x', 0}, {}},
    {"NulAfterCrIacIacStays", {{CR, IAC, IAC, 0}}, {CR, 255, 0}, {}},
    {"NulAfterCrAndCommandIsDropped", {{CR, IAC, kTelnetNop, 0}}, {CR}, {}},
    {"LoneLfAfterLoneCrIsDropped", {{CR}, {LF}, {CR}}, {CR, CR}, {}},
    {"LoneCrTwice", {{CR}, {CR}}, {CR, CR}, {}},
    {"LoneLfAfterOtherReadStays", {{CR}, {'a'}, {LF}}, {CR, 'a', LF}, {}},
    {"EchoAlreadyOn", {{IAC, DO, 1}}, {}, {}},
    {"DontEchoOnceThenNothing", {{IAC, DONT, 1}, {IAC, DONT, 1}}, {}, {IAC, WONT, 1}},
    {"EchoBackOn", {{IAC, DONT, 1, IAC, DO, 1}}, {}, {IAC, WONT, 1, IAC, WILL, 1}},
    {"SgaAlreadyOn", {{IAC, DO, 3, IAC, DONT, 3}}, {}, {IAC, WONT, 3}},
    {"SendBinary", {{IAC, DO, 0, IAC, DO, 0, IAC, DONT, 0}}, {}, {IAC, WILL, 0, IAC, WONT, 0}},
    {"RecvBinary", {{IAC, WONT, 0, IAC, WILL, 0, IAC, WONT, 0}}, {}, {IAC, DO, 0, IAC, DONT, 0}},
    {"BinaryKeepsTheNulOfCrNul", {{IAC, WILL, 0, CR, 0}}, {CR, 0}, {IAC, DO, 0}},
    {"WillOtherRefused", {{IAC, WILL, 5}}, {}, {IAC, DONT, 5}},
    {"WillNawsRefused", {{IAC, WILL, kTelnetOptNaws}}, {}, {IAC, DONT, kTelnetOptNaws}},
    {"WontAnsweredOnce", {{IAC, WONT, 5}, {IAC, WONT, 7}}, {}, {IAC, DONT, 5}},
    {"DoOtherRefused", {{IAC, DO, 5, IAC, DONT, 5}}, {}, {IAC, WONT, 5}},
    {"WontTermTypeOnce", {{IAC, WONT, TTYPE, IAC, WONT, TTYPE}}, {}, {IAC, DONT, TTYPE}},
    {"OptionSplitFromItsCommand", {{IAC}, {WILL}, {5}, {'k'}}, {'k'}, {IAC, DONT, 5}},
    {"OptionCodesAreNoLineEnds",
     {{IAC, DO, LF, CR, IAC, WILL, CR, LF}},
     {CR},
     {IAC, WONT, LF, IAC, DONT, CR}},
    {"LoneOptionCodeIsNoLineEnd", {{CR}, {IAC, DO}, {LF}}, {CR}, {IAC, WONT, LF}},
    {"NawsIgnored", {{IAC, SB, kTelnetOptNaws, 0, 80, 0, CR, IAC, SE, 'a'}}, {'a'}, {}},
    {"SubNegSplit", {{IAC, SB, 99}, {1, IAC}, {IAC, 2, IAC}, {SE, 'z'}}, {'z'}, {}},
    {"DataMarkAndNop", {{IAC, kTelnetDm, IAC, kTelnetNop, 'q'}}, {'q'}, {}},
};

// The case name becomes part of the test name, so googletest needs it unique, not empty and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, TelnetReads, testing::ValuesIn(kReadCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Every byte after IAC that is neither IAC, SB nor an option command goes back to data.
TEST(TelnetCommands, EveryOtherCommandByteIsDroppedAndDataGoesOn) {
  // Stops before 255, because IAC IAC is a data byte and not a command.
  for (int command = 0; command < 255; ++command) {
    // SB is 250 and WILL to DONT are 251 to 254, so the body runs for 0 to 249. That includes SE
    // without a sub-negotiation before it.
    if (command == SB || (command >= WILL && command <= DONT)) continue;
    VTYDRV driver;
    RecordingHooks hooks;
    feed(driver, hooks, {'a', IAC, static_cast<uint8_t>(command), 'b'});
    EXPECT_EQ(hooks.received, (Bytes{'a', 'b'})) << command;
    EXPECT_TRUE(hooks.sends.empty()) << command;
    EXPECT_EQ(driver.ulState, TSDATA) << command;
  }
}

TEST(TelnetOpening, SendsEchoThriceThenSgaTermTypeAndNaws) {
  VTYDRV driver;
  // Set beforehand so that the check for 0 below proves that the opening resets it; a new session
  // may then answer a WONT again.
  driver.ulWontAnswered = 1;
  RecordingHooks hooks;
  VTY_StartNegotiation(driver, hooks);
  ASSERT_EQ(hooks.sends.size(), 2u);
  EXPECT_EQ(hooks.sends[0], (Bytes{IAC, WILL, 1, IAC, WILL, 1, IAC, WILL, 1}));
  EXPECT_EQ(hooks.sends[1], (Bytes{IAC, WILL, 3, IAC, DO, TTYPE, IAC, DO, kTelnetOptNaws}));
  EXPECT_EQ(driver.ulWontAnswered, 0u);
  EXPECT_EQ(driver.ulNegoLen, 0u);
  // With nothing buffered there is nothing to send, and the call reports that with 1.
  EXPECT_EQ(VTY_SendNego(driver, hooks), 1u);
}

struct TermTypeCase {
  const char* name;
  std::vector<std::string> offers;  // the client's answers, one per ask
  size_t asks;                      // the asks that the server sends, the first included
  std::string taken;
};

class TelnetTermType : public testing::TestWithParam<TermTypeCase> {};

// Plays a client that answers each ask with its next offer. WILL TTYPE brings the first ask; after
// that the machine decides with each name whether to ask again or to keep it.
TEST_P(TelnetTermType, AsksUntilItCanTakeOne) {
  VTYDRV driver;
  RecordingHooks hooks;
  feed(driver, hooks, {IAC, WILL, TTYPE});
  for (const std::string& offer : GetParam().offers) {
    if (hooks.sends.empty() || hooks.sends.back() != kAskTermType) break;
    // Without this empty batch the old ask would still be the last send, and the loop would go on
    // offering names after the machine had stopped asking.
    hooks.sends.push_back({});  // marks the ask as answered
    feed(driver, hooks, term_type_is(offer));
  }
  size_t asks = 0;
  for (const Bytes& batch : hooks.sends) asks += batch == kAskTermType ? 1 : 0;
  EXPECT_EQ(asks, GetParam().asks);
  EXPECT_STREQ(driver.szLastTermType, GetParam().taken.c_str());
  // The buffer that collects an incoming name is empty again after each complete one, so the next
  // offer is not appended to the last.
  EXPECT_STREQ(driver.szTermType, "");
  EXPECT_TRUE(hooks.received.empty());
}

// Asking ends when a name shows that the client's list is used up. ANSI, VT220, ANSI has come
// round to the first name, so the third is taken; A, B, C, C repeats the last name, so the fourth
// is taken. The spellings vt100 and VT100 are taken at the first offer, but Vt100 needs a repeat
// like other names. A name of 45 characters is kept as its first 40, and the repeat is recognised
// after that cut.
const TermTypeCase kTermTypeCases[] = {
    {"RoundTheList", {"ANSI", "VT220", "ANSI"}, 3, "ANSI"},
    {"Vt100AtOnce", {"vt100"}, 1, "vt100"},
    {"VT100AtOnce", {"VT100"}, 1, "VT100"},
    {"MixedCaseVt100IsAskedAgain", {"Vt100", "Vt100"}, 2, "Vt100"},
    {"SameTypeAtEachAsk", {"XTERM", "XTERM"}, 2, "XTERM"},
    {"LastRepeated", {"A", "B", "C", "C"}, 4, "C"},
    {"CutAt40", {std::string(45, 'x'), std::string(45, 'x')}, 2, std::string(40, 'x')},
};

INSTANTIATE_TEST_SUITE_P(Table, TelnetTermType, testing::ValuesIn(kTermTypeCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The name runs on through ten more reads without its IAC SE. What exceeds the buffer is dropped
// while the machine stays in the sub-negotiation, so the closing IAC SE is still understood and
// the 'd' behind it is data.
TEST(TelnetTermType, OverlongSubNegotiationAcrossReadsStaysBounded) {
  VTYDRV driver;
  RecordingHooks hooks;
  feed(driver, hooks, {IAC, WILL, TTYPE, IAC, SB, TTYPE, kTelnetTermTypeIs});
  for (int read = 0; read < 10; ++read) feed(driver, hooks, Bytes(1000, 'y'));
  EXPECT_EQ(std::strlen(driver.szTermType), kVtyTermTypeMax);
  feed(driver, hooks, {IAC, SE, 'd'});
  EXPECT_EQ(hooks.received, Bytes{'d'});
  EXPECT_STREQ(driver.szFirstTermType, std::string(40, 'y').c_str());
}

// On a reverse telnet port data bytes go to line_transmit one by one, and line_receive gets
// nothing.
TEST(TelnetReverse, PassesEveryDataByteUntilCtrlBracket) {
  VTYDRV driver;
  driver.ulPortKind = kVtyPortReverseTelnet;
  RecordingHooks hooks;
  EXPECT_EQ(feed(driver, hooks, {'a', 'b', 'c'}), 0u);
  EXPECT_EQ(hooks.transmitted, (Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(hooks.releases, 0);
  // Ctrl-bracket is itself transmitted, then the redirect is released and the call returns 1. The
  // rest of the read is left alone: no 'e' goes out and DO 6 gets no answer, whereas DO 5, which
  // came earlier, does.
  EXPECT_EQ(feed(driver, hooks, {'d', IAC, DO, 5, kTelnetCtrlBracket, 'e', IAC, DO, 6}), 1u);
  EXPECT_EQ(hooks.transmitted, (Bytes{'a', 'b', 'c', 'd', kTelnetCtrlBracket}));
  EXPECT_EQ(hooks.sent(), (Bytes{IAC, WONT, 5}));
  EXPECT_EQ(hooks.releases, 1);
  EXPECT_TRUE(hooks.received.empty());
}

// A whole session of a real client's habits, in one read and split in two at every point.
TEST(TelnetSplit, EverySplitGivesTheSameLineAndAnswers) {
  // The client sends both terminal type answers without waiting for the asks. The second XTERM
  // equals the first, so the type is settled within this stream.
  Bytes stream{IAC, DO, 1, IAC, DO, 3, IAC, WILL, TTYPE, IAC, WILL, kTelnetOptNaws};
  stream.insert(stream.end(), {IAC, SB, kTelnetOptNaws, 0, 80, 0, 24, IAC, SE});
  for (const char* offer : {"XTERM", "XTERM"}) {
    const Bytes is = term_type_is(offer);
    stream.insert(stream.end(), is.begin(), is.end());
  }
  stream.insert(stream.end(), {'l', 's', CR, 0, 'a', IAC, IAC, 'b', CR, 0, IAC, WONT, 31});

  VTYDRV whole_driver;
  RecordingHooks whole;
  feed(whole_driver, whole, stream);
  EXPECT_EQ(whole.received, (Bytes{'l', 's', CR, 'a', 255, 'b', CR}));
  EXPECT_EQ(whole.deliveries, 1) << "the data bytes of a read reach the line in one call";
  EXPECT_STREQ(whole_driver.szLastTermType, "XTERM");

  // The stream has 56 bytes, so the cut runs from 1 to 55 and neither part is empty. It falls
  // inside commands, sub-negotiations, IAC IAC and CR NUL alike.
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    VTYDRV driver;
    RecordingHooks hooks;
    feed(driver, hooks, Bytes(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(cut)));
    feed(driver, hooks, Bytes(stream.begin() + static_cast<ptrdiff_t>(cut), stream.end()));
    EXPECT_EQ(hooks.received, whole.received) << cut;
    // At most one delivery for each read. A cut among the opening options leaves the first read
    // without data, and then there is one delivery in total.
    EXPECT_LE(hooks.deliveries, 2) << cut;
    EXPECT_EQ(hooks.sent(), whole.sent()) << cut;
    EXPECT_STREQ(driver.szLastTermType, "XTERM") << cut;
  }
}

// One driver lives through all 300 reads, so each read starts in whatever state the noise before
// it left. The fixed seed repeats the same bytes on each run with the same standard library.
TEST(TelnetNoise, RandomReadsKeepEveryBufferInBounds) {
  std::mt19937 random(18);
  VTYDRV driver;
  RecordingHooks hooks;
  // With both switches on, the noise passes through the trace code as well.
  hooks.fsm = hooks.negotiate = true;
  std::uniform_int_distribution<int> size(1, 1200);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> telnet_byte(235, 255);
  for (int read = 0; read < 300; ++read) {
    Bytes bytes(static_cast<size_t>(size(random)));
    for (uint8_t& value : bytes) {
      // Even reads take any byte; odd ones stay within 235 to 255, which makes commands and
      // sub-negotiations far denser than chance would.
      value = static_cast<uint8_t>(read % 2 == 0 ? byte(random) : telnet_byte(random));
    }
    feed(driver, hooks, bytes);
    ASSERT_EQ(driver.ulNegoLen, 0u);
    ASSERT_LT(driver.ulState, kVtyTelnetStates);
    ASSERT_LT(driver.ulSubState, kVtySubNegStates);
    ASSERT_LE(std::strlen(driver.szTermType), kVtyTermTypeMax);
    hooks.fsm_traces.clear();
  }
  for (const Bytes& batch : hooks.sends) ASSERT_LE(batch.size(), kVtyNegoBufSize - 1);
}

TEST(TelnetTrace, NamesTheTransitionOfEachAction) {
  VTYDRV driver;
  RecordingHooks hooks;
  hooks.fsm = true;
  feed(driver, hooks, {IAC, DONT, 1, IAC, WILL, 5});
  // One trace for each byte read, so index 2 is the option byte of DONT 1 and index 5 that of WILL
  // 5. The assertion must come before the indexing.
  ASSERT_EQ(hooks.fsm_traces.size(), 6u);
  const VtyFsmTrace& echo = hooks.fsm_traces[2];
  EXPECT_EQ(echo.info_id, kVtyInfoNvtState);
  ASSERT_EQ(echo.count, 6u);
  EXPECT_EQ(echo.params[1], "ECHO");
  EXPECT_EQ(echo.params[2], "DONT");
  EXPECT_EQ(echo.params[3], "ECHO = 1");
  EXPECT_EQ(echo.params[5], "send \"IAC WONT ECHO\") \r\n\t\tEcho = 0");
  const VtyFsmTrace& other = hooks.fsm_traces[5];
  EXPECT_EQ(other.info_id, kVtyInfoNvtCmd);
  // A number below 16 is padded with a space to two places, hence " 5".
  EXPECT_EQ(other.params[2], " 5");
  EXPECT_EQ(other.params[4], "send \"IAC DONT 0x 5\" ");

  // Ends the references echo and other, which point into this vector; they must not be used below.
  hooks.fsm_traces.clear();
  feed(driver, hooks, {IAC, WILL, TTYPE});
  feed(driver, hooks, term_type_is("AB"));
  // The bytes of the name leave traces of their own, so the end of the sub-negotiation is found by
  // its id and not by position.
  const auto end_trace =
      std::ranges::find(hooks.fsm_traces, kVtyInfoSubTermEnd, &VtyFsmTrace::info_id);
  ASSERT_NE(end_trace, hooks.fsm_traces.end());
  const VtyFsmTrace& end = *end_trace;
  ASSERT_EQ(end.count, 7u);
  EXPECT_EQ(end.params[2], "AB");
  EXPECT_EQ(end.params[5],
            "record the term type as first term type\r\n\tclear the term type to NULL"
            "\r\n\tsend \"IAC SB TERMTYPE SEND IAC SE\"");
}

TEST(TelnetTrace, NegotiateSwitchShowsReadsAndSends) {
  VTYDRV driver;
  RecordingHooks hooks;
  hooks.negotiate = true;
  VTY_StartNegotiation(driver, hooks);
  ASSERT_EQ(hooks.nego_traces.size(), 2u);
  EXPECT_EQ(hooks.nego_traces[1].first, VtyNegoDirection::kSent);
  EXPECT_EQ(hooks.nego_traces[1].second, hooks.sends[1]);

  hooks.nego_traces.clear();
  feed(driver, hooks, {'p', IAC, DO, 5, 'w'});
  ASSERT_EQ(hooks.nego_traces.size(), 2u);
  // The read is traced without its data bytes: 'p' and 'w' are missing and the command remains.
  EXPECT_EQ(hooks.nego_traces[0], std::make_pair(VtyNegoDirection::kReceived, Bytes{IAC, DO, 5}));
}

// A command line may carry a password: the traces count its characters and name none of them,
// while its control bytes and the telnet commands among them keep their names.
TEST(TelnetTrace, ACommandLineIsTracedWithoutItsCharacters) {
  VTYDRV driver;
  RecordingHooks hooks;
  hooks.fsm = hooks.negotiate = true;
  const std::string line = "super password level 3 simple Leak3dPw";
  Bytes read(line.begin(), line.end());
  // Six characters in, right after the first space, so the command interrupts the typed line.
  read.insert(read.begin() + 6, {IAC, DO, 5});
  read.push_back(CR);
  feed(driver, hooks, read);
  Bytes typed = text_bytes(line);
  typed.push_back(CR);
  EXPECT_EQ(hooks.received, typed);
  ASSERT_FALSE(hooks.nego_traces.empty());
  EXPECT_EQ(hooks.nego_traces[0].second, (Bytes{IAC, DO, 5}));
  size_t masked = 0;
  for (const VtyFsmTrace& trace : hooks.fsm_traces) {
    if (trace.info_id == kVtyInfoNvtShort && trace.params[0] == "TSDATA") {
      // A masked data byte is still traced once, so the count can be compared with the 38
      // characters of the line, spaces included.
      masked += trace.params[1] == "0x**" ? 1 : 0;
    }
    for (size_t i = 0; i < trace.count; ++i) {
      for (const char character : line) {
        if (character == ' ') continue;
        EXPECT_NE(trace.params[i], trace_hex_0x(static_cast<uint8_t>(character)));
      }
    }
  }
  EXPECT_EQ(masked, line.size());
  EXPECT_EQ(hooks.fsm_traces.back().params[1], "0x d") << "a control byte keeps its name";
}

// A prompt that does not echo: its keys reach the line and no trace.
TEST(TelnetTrace, HiddenInputKeepsDataBytesOutOfEveryTrace) {
  VTYDRV driver;
  RecordingHooks hooks;
  hooks.fsm = hooks.negotiate = hooks.hidden = true;
  feed(driver, hooks, {'s', IAC, DO, 5, 'e', IAC, IAC, 'c', CR, 0});
  EXPECT_EQ(hooks.received, (Bytes{'s', 'e', 255, 'c', CR}));
  ASSERT_FALSE(hooks.nego_traces.empty());
  EXPECT_EQ(hooks.nego_traces[0].second, (Bytes{IAC, DO, 5}));
  for (const VtyFsmTrace& trace : hooks.fsm_traces) {
    for (size_t i = 0; i < trace.count; ++i) {
      // Looks for the hex forms of 's' and 'c' anywhere in a parameter, so that a longer text
      // containing one fails too.
      EXPECT_EQ(trace.params[i].find("0x73"), std::string::npos) << trace.params[i];
      EXPECT_EQ(trace.params[i].find("0x63"), std::string::npos) << trace.params[i];
    }
  }
}

}  // namespace
}  // namespace yrn::test
