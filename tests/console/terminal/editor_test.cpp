// The editor's screen places and what it leaves behind in the session once input is taken.

#include "console/terminal/editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "console/terminal/session.h"

namespace yrn::test {
namespace {

void set_input(ExecSession& session, std::string_view text, uint32_t cursor) {
  std::memset(session.szCmdBuf, 0, sizeof session.szCmdBuf);
  text.copy(session.szCmdBuf, sizeof session.szCmdBuf - 1);
  session.ulCursor = cursor;
}

struct CoordinateRow {
  uint32_t prompt;
  uint32_t length;
  uint32_t cursor;
  ExecCoordinate current;
  ExecCoordinate end;
};
constexpr CoordinateRow kCoordinates[] = {
    {0, 0, 0, {0, 0}, {0, 0}},       {10, 5, 2, {0, 12}, {0, 15}},
    {30, 120, 50, {1, 0}, {1, 70}},  // the row below the prompt begins at position 50
    {30, 200, 130, {2, 0}, {2, 70}}, {0, 80, 80, {1, 0}, {1, 0}},
};

TEST(ExecEditor, GetCoordinatePlacesTheCursorAndTheInputEndOnEightyColumns) {
  for (const CoordinateRow& row : kCoordinates) {
    SCOPED_TRACE(testing::Message() << row.prompt << " " << row.length << " " << row.cursor);
    ExecSession session;
    session.ulPromptLen = row.prompt;
    set_input(session, std::string(row.length, 'a'), row.cursor);
    ExecCoordinates coordinate;
    EXPECT_EQ(EXEC_GetCoordinate(session, coordinate), 0U);
    EXPECT_EQ(coordinate.stCurrentCoorDinate.row, row.current.row);
    EXPECT_EQ(coordinate.stCurrentCoorDinate.column, row.current.column);
    EXPECT_EQ(coordinate.stMaxCoorDinate.row, row.end.row);
    EXPECT_EQ(coordinate.stMaxCoorDinate.column, row.end.column);
  }
  ExecSession session;
  set_input(session, "abc", 4);
  ExecCoordinates coordinate;
  EXPECT_EQ(EXEC_GetCoordinate(session, coordinate), 1U) << "a cursor past the input";
}

// A prompt's answer shorter than what the buffer held before, and every byte of the ring once
// taken, leave nothing of the earlier text.
TEST(ExecEditor, ClearingTheInputAndTakingBytesLeaveNothingBehind) {
  ExecSession session;
  set_input(session, "super password level 3 simple Leak3dPw", 38);
  session.szCmdBuf[0] = '\x03';
  session.szCmdBuf[1] = '\0';  // a Ctrl-C answer over the line
  exec_clear_input(session);
  EXPECT_TRUE(std::all_of(std::begin(session.szCmdBuf), std::end(session.szCmdBuf),
                          [](char byte) { return byte == 0; }));
  EXPECT_EQ(session.ulCursor, 0U);

  constexpr std::string_view kTyped = "Opal-77\r";
  for (size_t i = 0; i < kTyped.size(); ++i) {
    session.aucInRing[i + 1] = static_cast<uint8_t>(kTyped[i]);
  }
  session.ulInWrite = static_cast<uint32_t>(kTyped.size());
  std::string taken;
  uint8_t byte = 0;
  while (exec_ring_take(session, byte)) taken += static_cast<char>(byte);
  EXPECT_EQ(taken, kTyped);
  EXPECT_TRUE(std::all_of(std::begin(session.aucInRing), std::end(session.aucInRing),
                          [](uint8_t slot) { return slot == 0; }));
}

// The clipboard outlives the answer: nothing typed at a prompt that shows nothing goes into it,
// while a command line's text does.
TEST(ExecEditor, TheClipboardTakesNothingFromAPromptThatShowsNothing) {
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    ExecSession session;
    session.ulInputState = hidden ? kInputPrompt : kInputCommand;
    session.no_echo = hidden;
    set_input(session, "Opal-77", 0);
    for (const uint8_t key : {uint8_t{27}, uint8_t{'<'}}) EXEC_ControlKey(session, key);
    session.ulCursor = 6;
    for (const uint8_t key : {uint8_t{27}, uint8_t{'>'}}) EXEC_ControlKey(session, key);
    EXPECT_STREQ(session.szClipboard, hidden ? "" : "Opal-77");
  }
}

// A clip that was a password leaves nothing behind when a shorter one replaces it.
TEST(ExecEditor, AShorterClipLeavesNothingOfALongerOne) {
  ExecSession session;
  const auto clip = [&session](std::string_view line) {
    set_input(session, line, 0);
    for (const uint8_t key : {uint8_t{27}, uint8_t{'<'}}) EXEC_ControlKey(session, key);
    session.ulCursor = static_cast<uint32_t>(line.size() - 1);
    for (const uint8_t key : {uint8_t{27}, uint8_t{'>'}}) EXEC_ControlKey(session, key);
  };
  clip("Opal-77-Quartz");
  clip("ab");
  EXPECT_STREQ(session.szClipboard, "ab");
  EXPECT_TRUE(std::all_of(std::begin(session.szClipboard) + 2, std::end(session.szClipboard),
                          [](char byte) { return byte == 0; }));
}

}  // namespace
}  // namespace yrn::test
