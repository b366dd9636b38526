// Shaping which installed commands a view offers: switching commands off and on in one view
// instance, the followers of a text, the closed instance, hidden commands and command levels,
// each checked by matching lines as a terminal would.

#include "console/cli/availability.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli_fixture.h"
#include "console/cli/command_caches.h"
#include "console/cli/command_privilege.h"
#include "console/cli/matching.h"
#include "console/cli/templates.h"
#include "console/cli/text_values.h"
#include "console/cli/words.h"
#include "console/config_file/sections.h"
#include "os/memory/allocate.h"
#include "support/library/pool.h"

namespace yrn::test {
namespace {

// Templates refer to these words by position, counting from 1: $1 is "display" and $15 "super".
// Add new words at the end, or every later number shifts.
constexpr const char* kWords[] = {
    "display", "interface",   "ip",   "version", "undo",           "ima",  "link-protocol", "ppp",
    "hdlc",    "description", "TEXT", "vlan",    "INTEGER<1-100>", "quit", "super",
};

// In order: display ip, display version, undo ima, ima, link-protocol with ppp or hdlc,
// description with a text, and vlan with a number. "ima" is a command of its own and also the end
// of another, so a switch that hits the wrong one shows.
constexpr const char* kTemplates[] = {
    "$1 $3", "$1 $4", "$5 $6", "$6", "$7 { $8 | $9 }", "$10 $11", "$12 $13",
};

// Two instances of one view type share its commands, so each test can switch in the first and look
// for side effects in the second.
constexpr const char* kFirst = "Serial0/0";
constexpr const char* kSecond = "Serial0/1";

// Builds a small command set in a view type of its own, with one further command in "cli_8f",
// whose commands work in every view, and one in "shell". The tests switch commands through the
// public calls and then ask offered() what a terminal would accept.
class Availability : public CommandLineTest {
 protected:
  // The order matters: the view type must exist before its instances, and the words before the
  // templates that number them.
  Availability() {
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
    EXPECT_EQ(CLI_CreateCmdTemplet("avtest", nullptr, kViewTop), kCliOk);
    EXPECT_EQ(CLI_CreateCmdMode("avtest", kFirst, kCliNone), kCliOk);
    EXPECT_EQ(CLI_CreateCmdMode("avtest", kSecond, kCliNone), kCliOk);
    for (const char* word : kWords) {
      EXPECT_EQ(define(word, 0x1500100 + static_cast<uint32_t>(elements->used)), kCliOk);
    }
    uint32_t flag = 0;
    for (const char* text : kTemplates) {
      // Each installed command gets its own flag value, counted up across the three view types.
      EXPECT_EQ(CLI_InstallCmd("avtest", text, 0, *elements, nullptr, nullptr, 0, ++flag), kCliOk);
    }
    EXPECT_EQ(CLI_InstallCmd("cli_8f", "$14", 0, *elements, nullptr, nullptr, 0, ++flag), kCliOk);
    EXPECT_EQ(CLI_InstallCmd("shell", "$15", 0, *elements, nullptr, nullptr, 0, ++flag), kCliOk);
    // Tests that depend on command levels set their own privilege.
    state.privilege = 1;
    CFM_SetCfgState(kCfgStateRecovered);
    CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
  }
  // The configuration state is global and would outlive the fixture, so it is put back for the
  // tests that follow.
  ~Availability() override {
    CFM_SetCfgState(kCfgStateNone);
    CFM_SetCfgRun(0, 0);
  }

  // 1 when the line is one complete command in the instance, else 0.
  int offered(const char* mode, const char* line) {
    // The view is looked up on every call, so one terminal state serves for all instances.
    state.view = CLI_FindCmdMode(mode);
    std::snprintf(state.input_line, sizeof state.input_line, "%s", line);
    // The terminal state keeps the line as typed, while the words to match are taken from the
    // lowered copy.
    char lowered[kCliLineMax + 1];
    EXPECT_EQ(CLI_StrLowerCopy(state.input_line, lowered), 0U);
    CliVector* words = CLI_SplitLine(lowered);
    uint32_t error_index = 0;
    CmdMatch match;
    const uint32_t result =
        CLI_MatchCmdLine(*words, state.view->view_type, error_index, state, match);
    // Tests call this while they watch the pool for leaks, so the words have to be given back
    // here.
    CLI_FreeWordVec(words);
    // Grades from kGradeText up count as a complete command; errors, ambiguous and unfinished
    // lines fall below.
    return result >= kGradeText ? 1 : 0;
  }
  // The elements of a complete command, in the order of its words.
  std::vector<const CmdElement*> path_of(const char* line) {
    state.view = CLI_FindCmdMode(kFirst);
    std::snprintf(state.input_line, sizeof state.input_line, "%s", line);
    CliVector* words = CLI_SplitLine(line);
    uint32_t error_index = 0;
    CmdMatch match;
    EXPECT_EQ(CLI_MatchCmdLine(*words, state.view->view_type, error_index, state, match), 15U);
    CLI_FreeWordVec(words);
    std::vector<const CmdElement*> path;
    // These point at the command tree's own elements, not at the words just freed, so tests can
    // read their current fields later.
    for (const CmdMatchedWord& word : match.words) path.push_back(word.element);
    return path;
  }
  static CmdTemplet& view_type() { return *CLI_FindCmdTemplet("avtest"); }
  // Counts the filled entries of a ring, whatever the position of its next slot.
  static uint32_t ring_count(const CmdCacheRing& ring) { return CLI_VectorCount(*ring.entries); }

  CliTermState state{};
};

TEST_F(Availability, SwitchesACommandOffInOneInstanceAndOnAgain) {
  ASSERT_NE(CLI_GetGlobalCmdMode(kFirst), nullptr);  // made on first use, kept with the view
  // Declared after the lookup above, so that the instance made there, which stays, does not count
  // as a leak.
  const ExpectNoPoolLeak no_leak;
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, "  undo ima "), 0U);
  EXPECT_EQ(offered(kFirst, "undo ima"), 0);
  // "undo ima" ends in the same word as "ima", but only the longer command is off, and only in
  // this instance.
  EXPECT_EQ(offered(kFirst, "ima"), 1);
  EXPECT_EQ(offered(kSecond, "undo ima"), 1);
  EXPECT_EQ(CLI_EnableCmdInMode(kFirst, "undo ima"), 0U);
  EXPECT_EQ(offered(kFirst, "undo ima"), 1);

  // Switching a prefix off takes every command through it; switching a longer command on sets
  // the prefix again.
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, "display"), 0U);
  EXPECT_EQ(offered(kFirst, "display ip"), 0);
  EXPECT_EQ(offered(kFirst, "display version"), 0);
  EXPECT_EQ(CLI_EnableCmdInMode(kFirst, "display ip"), 0U);
  EXPECT_EQ(offered(kFirst, "display ip"), 1);
  EXPECT_EQ(offered(kFirst, "display version"), 1);

  // A command of every view is switched in the instance of "cli_8f" of the same name.
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, "quit"), 0U);
  EXPECT_EQ(offered(kFirst, "quit"), 0);
  EXPECT_EQ(offered(kSecond, "quit"), 1);
  EXPECT_EQ(CLI_EnableCmdInMode(kFirst, "quit"), 0U);
  EXPECT_EQ(offered(kFirst, "quit"), 1);
  // Switching left copies in the rings. They must go before no_leak is destroyed at the end of the
  // scope.
  CLI_EmptyCmdCaches(view_type());
}

// An instance whose name holds a blank, as a controller's does, switches the commands of every
// view in a "cli_8f" instance of its whole name, once made and then found again; its neighbour
// of the same first word keeps its own.
TEST_F(Availability, SwitchesCommandsOfEveryViewInAnInstanceWhoseNameHasTwoWords) {
  ASSERT_EQ(CLI_CreateCmdMode("avtest", "E1 0/0", kCliNone), kCliOk);
  ASSERT_EQ(CLI_CreateCmdMode("avtest", "E1 0/1", kCliNone), kCliOk);
  const CliVector& every = *CLI_FindCmdTemplet("cli_8f")->modes;
  // Taken before the first switch, since that is what creates the matching "cli_8f" instance.
  const uint32_t before = CLI_VectorCount(every);
  // If the second or third call failed to find the instance by its full name, it would make
  // another, and the count below would exceed one more.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CLI_DisableCmdInMode("E1 0/0", "quit"), 0U) << i;
  EXPECT_EQ(CLI_VectorCount(every), before + 1);
  EXPECT_EQ(offered("E1 0/0", "quit"), 0);
  EXPECT_EQ(offered("E1 0/1", "quit"), 1);
  EXPECT_EQ(CLI_EnableCmdInMode("E1 0/0", "quit"), 0U);
  EXPECT_EQ(offered("E1 0/0", "quit"), 1);
  EXPECT_EQ(CLI_VectorCount(every), before + 1);
  // Deleting the instance also removes its counterpart in "cli_8f", so the count returns to where
  // it began.
  EXPECT_EQ(CLI_DeleteCmdMode("avtest", "E1 0/0"), kCliOk);
  EXPECT_EQ(CLI_VectorCount(every), before);
  CLI_EmptyCmdCaches(view_type());
}

TEST_F(Availability, RefusesWhatItCannotFindAndRemembersItAsBad) {
  // One character more than a command line may hold.
  const std::string long_text(kCliLineMax + 1, 'a');
  EXPECT_EQ(CLI_DisableCmdInMode("Serial9/9", "ima"), 1U);
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, long_text), 1U);
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, "   "), 1U);
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, "d ip"), 1U);  // ambiguous: display, description
  // None of these four is remembered: an unknown instance, an overlong or blank text and an
  // ambiguous one say nothing lasting about the command set.
  EXPECT_EQ(ring_count(view_type().bad_cache), 0U);

  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, " display foo "), 1U);
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, "disp ver"), 1U);  // the last word is not abbreviated
  // Here 0 means that the text is known as bad. The look-up ignores case, and the surrounding
  // blanks of the text were dropped when it was stored.
  EXPECT_EQ(CLI_IsBadCmd(kFirst, "DISPLAY FOO"), 0U);
  EXPECT_EQ(CLI_IsBadCmd(kSecond, "display foo"), 0U);  // the rings belong to the view type
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, "display foo"), 1U);
  // Two different texts are held; the repeated "display foo" was found in the ring and not stored
  // again.
  EXPECT_EQ(ring_count(view_type().bad_cache), 2U);
  // A failed enable leaves the text marked as bad. One that succeeds takes the mark away, as the
  // test of hidden commands shows.
  EXPECT_EQ(CLI_EnableCmdInMode(kFirst, "display foo"), 1U);  // nothing to switch on either
  EXPECT_EQ(CLI_IsBadCmd(kFirst, "display foo"), 0U);

  // Installing a command may make a bad text good: the rings are emptied.
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, "undo ima"), 0U);
  EXPECT_NE(ring_count(view_type().disable_cache), 0U);
  // Adds "display interface", the one use of $2. It does not make "display foo" valid, yet that
  // text is forgotten too, because the rings are emptied as a whole.
  EXPECT_EQ(CLI_InstallCmd("avtest", "$1 $2", 0, *elements, nullptr, nullptr, 0, 99), kCliOk);
  EXPECT_EQ(ring_count(view_type().bad_cache), 0U);
  EXPECT_EQ(ring_count(view_type().disable_cache), 0U);
  EXPECT_EQ(CLI_IsBadCmd(kFirst, "display foo"), 1U);
}

TEST_F(Availability, AnswersRepeatedSwitchesFromTheRing) {
  // The last argument is the new state, 0 for off. A result of 1 means that the ring had no answer
  // and the caller must search the tree.
  EXPECT_EQ(CLI_SetCmdStateByCache(kSecond, "undo ima", 0), 1U);  // the ring is empty
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, "undo ima"), 0U);
  EXPECT_EQ(ring_count(view_type().disable_cache), 1U);
  // The entry came from a switch in the first instance but serves the second, since both have the
  // same view type.
  EXPECT_EQ(CLI_SetCmdStateByCache(kSecond, "undo ima", 0), 0U);
  EXPECT_EQ(offered(kSecond, "undo ima"), 0);
  EXPECT_EQ(offered(kSecond, "ima"), 1);
  EXPECT_EQ(CLI_SetCmdStateByCache(kSecond, "undo im", 0), 1U);  // exact keywords only
  EXPECT_EQ(CLI_SetCmdStateByCache(kSecond, "display ip", 0), 1U);
  EXPECT_EQ(CLI_EnableCmdInMode(kSecond, "undo ima"), 0U);
  EXPECT_EQ(offered(kSecond, "undo ima"), 1);
  // Each instance keeps its own switches: enabling in the second leaves the first as it was.
  EXPECT_EQ(offered(kFirst, "undo ima"), 0);

  // With the caches off the ring is neither read nor filled, and the tree still answers.
  CLI_SetParserCache(0);
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, "display ip"), 0U);
  // Still the one entry from before: the switch of "display ip" worked but was not stored.
  EXPECT_EQ(ring_count(view_type().disable_cache), 1U);
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, "display foo"), 1U);
  // The setting is global, so it is turned on again before the test ends.
  CLI_SetParserCache(1);
  EXPECT_EQ(offered(kFirst, "display ip"), 0);
  CLI_EmptyCmdCaches(view_type());
}

// Fills the ring directly, without switching anything, so that the slot each entry takes is known.
TEST_F(Availability, RingWrapsAndDropsTheCopiesOfTheEntryItOverwrites) {
  const ExpectNoPoolLeak no_leak;
  CmdTemplet& type = view_type();
  const std::vector<const CmdElement*> undo_ima = path_of("undo ima");
  const std::vector<const CmdElement*> display_ip = path_of("display ip");
  const auto cache = [&](const std::vector<const CmdElement*>& path) {
    // The vector is freed right after the call, so the ring has to hold a path of its own.
    CliVector* elements_of = CLI_VectorInit(1);
    for (const CmdElement* element : path) {
      CLI_VectorSet(*elements_of, const_cast<CmdElement*>(element));
    }
    CmdCandidate candidate{.path = elements_of, .view_type = type.index};
    CLI_CacheDisabledCmd(type, candidate);
    CLI_VectorFree(elements_of);
  };
  cache(undo_ima);
  // Slot 0 holds "undo ima" and all the others "display ip". The ring is then full and its next
  // slot is 0 again.
  for (uint32_t i = 1; i < kDisableCacheSlots; ++i) cache(display_ip);
  EXPECT_EQ(ring_count(type.disable_cache), kDisableCacheSlots);
  EXPECT_EQ(type.disable_cache.next, 0U);
  cache(display_ip);  // takes the slot of "undo ima", which has no copies
  EXPECT_EQ(ring_count(type.disable_cache), kDisableCacheSlots);
  cache(undo_ima);  // overwrites "display ip" in slot 1 and every copy of it
  // Every slot held "display ip" by now, so dropping its copies empties the ring except for the
  // new entry in slot 1.
  EXPECT_EQ(ring_count(type.disable_cache), 1U);
  EXPECT_EQ(type.disable_cache.next, 2U);
  CLI_EmptyCmdCaches(type);
}

TEST_F(Availability, SwitchesTheFollowersOfATextAndWholeInstances) {
  // Names a text that is no complete command: what is switched is whatever may follow it, here
  // both ppp and hdlc.
  EXPECT_EQ(CLI_DisableCmdsAfter(kFirst, "link-protocol"), 0U);
  EXPECT_EQ(offered(kFirst, "link-protocol ppp"), 0);
  EXPECT_EQ(offered(kFirst, "link-protocol hdlc"), 0);
  EXPECT_EQ(offered(kSecond, "link-protocol ppp"), 1);
  EXPECT_EQ(CLI_EnableCmdsAfter(kFirst, "link-protocol"), 0U);
  EXPECT_EQ(offered(kFirst, "link-protocol ppp"), 1);
  // Fails when the text leads nowhere in the tree, and below when the instance does not exist.
  EXPECT_EQ(CLI_DisableCmdsAfter(kFirst, "display foo"), 1U);
  EXPECT_EQ(CLI_DisableCmdsAfter("Serial9/9", "display"), 1U);

  // Covers "quit" as well, although it is installed in "cli_8f", and again spares the second
  // instance.
  EXPECT_EQ(CLI_DisableAllCmds(kFirst), 0U);
  for (const char* line : {"display ip", "ima", "vlan 5", "quit", "description x"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(offered(kFirst, line), 0);
    EXPECT_EQ(offered(kSecond, line), 1);
  }
  EXPECT_EQ(CLI_EnableAllCmds(kFirst), 0U);
  for (const char* line : {"display ip", "ima", "vlan 5", "quit", "description x"}) {
    EXPECT_EQ(offered(kFirst, line), 1) << line;
  }
}

TEST_F(Availability, ClosesAnInstanceAgainstTheCommandsOfEveryView) {
  // The instance is found whatever the case of its name. Closing it takes away "quit", which comes
  // from "cli_8f", but not its own view type's commands.
  EXPECT_EQ(CLI_CloseCmdMode("serial0/0"), 0U);
  EXPECT_EQ(offered(kFirst, "quit"), 0);
  EXPECT_EQ(offered(kFirst, "display ip"), 1);
  EXPECT_EQ(offered(kSecond, "quit"), 1);
  EXPECT_EQ(CLI_OpenCmdMode(kFirst), 0U);
  EXPECT_EQ(offered(kFirst, "quit"), 1);
  EXPECT_EQ(CLI_CloseCmdMode("Serial9/9"), 1U);
  EXPECT_EQ(CLI_OpenCmdMode("Serial9/9"), 1U);
}

TEST_F(Availability, HiddenCommandsRunButEscapeTheSwitches) {
  EXPECT_EQ(CLI_SetCmdVisible("avtest", "display version", 0), 0U);
  // Hiding sets the last element's fewest to 0. The shared "display" keeps its 1, or "display ip"
  // would be hidden along with it.
  EXPECT_EQ(path_of("display version")[1]->fewest, 0U);
  EXPECT_EQ(path_of("display version")[0]->fewest, 1U);
  EXPECT_EQ(offered(kFirst, "display version"), 1);
  // The switches pass over hidden elements, so the text counts as not found and goes into the ring
  // of bad texts. The command itself still runs.
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, "display version"), 1U);
  EXPECT_EQ(offered(kFirst, "display version"), 1);
  EXPECT_EQ(CLI_SetCmdVisible("avtest", "display version", 1), 0U);
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, "display version"), 1U);  // still known as bad
  EXPECT_EQ(CLI_EnableCmdInMode(kFirst, "display version"), 0U);   // which this forgets
  EXPECT_EQ(CLI_DisableCmdInMode(kFirst, "display version"), 0U);
  EXPECT_EQ(offered(kFirst, "display version"), 0);

  // Naming "cli_8f" hides the command in each view that offers it, as the path seen from the first
  // instance confirms.
  EXPECT_EQ(CLI_SetCmdVisible("cli_8f", "quit", 0), 0U);
  EXPECT_EQ(path_of("quit")[0]->fewest, 0U);
  EXPECT_EQ(CLI_SetCmdVisible("nosuch", "quit", 0), 1U);
  CLI_EmptyCmdCaches(view_type());
}

TEST_F(Availability, SetsAndRestoresCommandLevelsWithTheirRecords) {
  // Setting a level reaches only commands that the terminal itself may use, so the privilege goes
  // up before each change and down again to see the effect.
  state.privilege = 3;
  std::string notice;
  // The call works on the same terminal state, whose typed line must come through unchanged.
  std::snprintf(state.input_line, sizeof state.input_line, "typed before");
  EXPECT_EQ(CLI_SetCmdLevel("avtest", "display version", 2, state, notice), 0U);
  EXPECT_STREQ(state.input_line, "typed before");
  EXPECT_EQ(CLI_VectorCount(*CLI_GetCmdLevels()), 1U);
  const auto* record = CLI_VectorSlot<CmdLevel>(*CLI_GetCmdLevels(), 0);
  EXPECT_STREQ(record->view_type, "avtest");
  // Each word of the recorded path is followed by a blank, the last one too.
  EXPECT_EQ(record->path_text, "display version ");
  EXPECT_EQ(record->level, 2U);
  state.privilege = 1;
  EXPECT_EQ(offered(kFirst, "display version"), 0);
  EXPECT_EQ(offered(kFirst, "display ip"), 0);  // the shared prefix carries the level
  state.privilege = 2;
  EXPECT_EQ(offered(kFirst, "display ip"), 1);
  // Undo removes the record and resets the level to 0, so that even privilege 0 sees the command
  // again.
  EXPECT_EQ(CLI_SetCmdLevel("avtest", "display version", kCmdLevelUndo, state, notice), 0U);
  EXPECT_EQ(CLI_VectorCount(*CLI_GetCmdLevels()), 0U);
  state.privilege = 0;
  EXPECT_EQ(offered(kFirst, "display version"), 1);

  // Parameters are remembered as typed; a node stays raised while a record still passes it.
  state.privilege = 3;
  EXPECT_EQ(CLI_SetCmdLevel("avtest", "vlan 5", 3, state, notice), 0U);
  // Both lines lead to the same tree node but are typed differently, so each gets its own record,
  // with the typed text in lower case.
  EXPECT_EQ(CLI_SetCmdLevel("avtest", "VLAN 7", 3, state, notice), 0U);
  ASSERT_EQ(CLI_VectorCount(*CLI_GetCmdLevels()), 2U);
  EXPECT_EQ(CLI_VectorSlot<CmdLevel>(*CLI_GetCmdLevels(), 1)->typed_text, "vlan 7 ");
  EXPECT_EQ(CLI_VectorSlot<CmdLevel>(*CLI_GetCmdLevels(), 1)->path_text, "vlan INTEGER<1-100> ");
  // The same typed text again changes its record in place instead of adding a third.
  EXPECT_EQ(CLI_SetCmdLevel("avtest", "vlan 7", 2, state, notice), 0U);
  EXPECT_EQ(CLI_VectorCount(*CLI_GetCmdLevels()), 2U);
  EXPECT_EQ(CLI_VectorSlot<CmdLevel>(*CLI_GetCmdLevels(), 1)->level, 2U);
  EXPECT_EQ(CLI_SetCmdLevel("avtest", "vlan 5", kCmdLevelUndo, state, notice), 0U);
  EXPECT_EQ(CLI_VectorCount(*CLI_GetCmdLevels()), 1U);
  state.privilege = 1;
  // The record of "vlan 7" still holds the shared node at level 2, above this privilege, though
  // that of "vlan 5" is gone.
  EXPECT_EQ(offered(kFirst, "vlan 9"), 0);
  state.privilege = 3;
  EXPECT_EQ(CLI_SetCmdLevel("avtest", "vlan 7", kCmdLevelUndo, state, notice), 0U);
  state.privilege = 0;
  EXPECT_EQ(offered(kFirst, "vlan 9"), 1);

  // Commands of every view, and the one command whose level stays 0.
  state.privilege = 3;
  // The command is found through "avtest" although it is installed in "cli_8f".
  EXPECT_EQ(CLI_SetCmdLevel("avtest", "quit", 3, state, notice), 0U);
  state.privilege = 1;
  EXPECT_EQ(offered(kFirst, "quit"), 0);
  EXPECT_EQ(notice, "");
  state.privilege = 3;
  // The call reports success but only leaves a notice; the walk below confirms that no element of
  // "shell" was raised.
  EXPECT_EQ(CLI_SetCmdLevel("shell", "super", 2, state, notice), 0U);
  EXPECT_EQ(notice, "\r\nCan not modify this command with privilege level!");
  const CmdTemplet& shell = *CLI_FindCmdTemplet("shell");
  CLI_VectorForEach<CmdElement>(*shell.nodes, [](const CmdElement* node) {
    if (node->is_element()) {
      EXPECT_EQ(node->level, 0U) << node->descriptor->text;
    }
  });
  EXPECT_EQ(CLI_SetCmdLevel("avtest", "display nothing", 2, state, notice), 1U);
  EXPECT_EQ(CLI_SetCmdLevel("nosuch", "quit", 2, state, notice), 1U);
  state.privilege = 1;  // a terminal cannot reach above its own level
  // "quit" was raised to 3 above, so a terminal at level 1 cannot find it, let alone lower it.
  EXPECT_EQ(CLI_SetCmdLevel("avtest", "quit", 1, state, notice), 1U);
  // The records are global and would be seen by the next test.
  CLI_FreeCmdLevels();
}

// Tests the layer above the levels: the command that takes a shortened view name, and the
// configuration lines written back from the records.
TEST_F(Availability, CommandPrivilegeNamesTheViewByItsFirstLettersAndTellsItsLines) {
  const auto lines = [] {
    char* text = nullptr;
    EXPECT_EQ(CLI_BdnCmdPrivilege("post-system", text), 0U);
    std::string copy = text == nullptr ? "(none)" : text;
    // The text is allocated for the caller, who frees it; it stays null when there are no records.
    if (text != nullptr) VOS_Free_X(text);
    return copy;
  };
  EXPECT_EQ(lines(), "(none)");
  state.privilege = 3;
  std::string notice;
  // The view name may be cut short and in any case, and a double blank counts as one: the line
  // below shows the full name and single blanks.
  EXPECT_EQ(CLI_ApplyCmdPrivilege("AVT", 2, "display  version", state, notice), 0U);
  EXPECT_EQ(CLI_ApplyCmdPrivilege("avtest", 3, "VLAN 5", state, notice), 0U);
  EXPECT_EQ(lines(),
            "\r\n command-privilege level 2 view avtest display version"
            "\r\n command-privilege level 3 view avtest vlan 5");
  state.privilege = 1;
  EXPECT_EQ(offered(kFirst, "display version"), 0);

  state.privilege = 3;
  // A level of 16 and a view that no name begins with are both refused, without adding a line.
  EXPECT_EQ(CLI_ApplyCmdPrivilege("avtest", 16, "display ip", state, notice), 1U);
  EXPECT_EQ(CLI_ApplyCmdPrivilege("zz", 2, "display ip", state, notice), 1U);
  // Undo finds the record through another abbreviation of the same view, because the record holds
  // the full name.
  EXPECT_EQ(CLI_ApplyCmdPrivilege("av", kCmdLevelUndo, "display version", state, notice), 0U);
  EXPECT_EQ(lines(), "\r\n command-privilege level 3 view avtest vlan 5");
  state.privilege = 0;
  EXPECT_EQ(offered(kFirst, "display version"), 1);
  EXPECT_EQ(notice, "");
  CLI_FreeCmdLevels();
}

}  // namespace
}  // namespace yrn::test
