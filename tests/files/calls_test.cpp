// The settings calls, and the shapes of the file calls' results.

#include "files/calls.h"

#include <fcntl.h>
#include <gmock/gmock.h>

#include <filesystem>

#include "files/list.h"
#include "files/settings.h"
#include "os/kernel/sdk_state.h"
#include "support/client/client.h"
#include "support/library/log_lines.h"
#include "support/library/secure_folder.h"
#include "tunnel/manager/context.h"

namespace yrn {
namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::ElementsAre;

using Calls = SecureFolderTest;

// Exercises the file layer's settings and file calls through their return values, the error left
// in yrn_errno() and what is on disk afterwards. A start needs a ready environment and a work
// path, and encrypted files also need a steady key, so the tests try calls before, between and
// after those steps. Where secure and plain files should behave alike, one loop runs the same
// checks on both. The last test covers the linked list by itself.
TEST(Settings, NothingWorksBeforeTheLayerIsStarted) {
  const TempDir scratch;
  collect_log_lines();
  EXPECT_EQ(yrn_fopen((scratch / "f").c_str(), "w"), nullptr);
  EXPECT_EQ(yrn_errno(), 0);
  EXPECT_EQ(yrn_open((scratch / "f").c_str(), O_CREAT, 0600), nullptr);
  EXPECT_EQ(yrn_mkdir((scratch / "d").c_str()), -1);
  EXPECT_EQ(yrn_ftell(nullptr), -1);
  EXPECT_EQ(yrn_errno(), kFsmNotInitialised);
  // Neither "w" nor O_CREAT nor the mkdir may leave anything behind when the call is refused.
  EXPECT_TRUE(fs::is_empty(scratch.path()));

  EXPECT_EQ(YRN_API_SetSteadyKey("u", "t"), 1);
  EXPECT_EQ(YRN_API_FileEncInitEnv("/w"), 1);
  // Set by hand to get past the check that refused "/w", so that the next two calls fail on their
  // paths instead.
  sdk_state().environment = EnvironmentState::kReady;
  EXPECT_EQ(YRN_API_FileEncInitEnv(""), 1);
  EXPECT_EQ(YRN_API_FileEncInitEnv(std::string(511, 'w').c_str()), 1);
  EXPECT_THAT(take_log_messages(), ElementsAre("FSM not nitialized!", "Yrn not inited!",
                                               "Param Error!", "Error:: WorkPath is too long!"));
}

TEST_F(Calls, ARestartForgetsTheKeyUntilItIsSetAgain) {
  ASSERT_TRUE(store_file(secure("f"), "text"));
  // A second start succeeds but changes nothing: the file under the first work path can still be
  // read.
  EXPECT_EQ(YRN_API_FileEncInitEnv("/elsewhere"), 0);
  EXPECT_EQ(load_file(secure("f")), "text");

  YRN_API_FileEncCleanEnv();
  ASSERT_EQ(YRN_API_FileEncInitEnv((work + "/").c_str()), 0);
  EXPECT_EQ(load_file(secure("f")), std::nullopt);
  EXPECT_EQ(yrn_errno(), kFsmNoSteadyKey);
  EXPECT_EQ(yrn_opendir(work.c_str()), nullptr);
  // A plain file needs the layer started but no key.
  EXPECT_TRUE(store_file(outside("plain"), "needs no key"));

  ASSERT_EQ(YRN_API_SetSteadyKey(kFileUser, kFileTerminal), 0);
  // These four calls are refused, for a user of 288 characters, a terminal of 64, a null terminal
  // and a null argument to the mode call. None may disturb the key just set, which the final load
  // proves.
  EXPECT_EQ(YRN_API_SetSteadyKey(std::string(288, 'u').c_str(), "t"), 1);
  EXPECT_EQ(YRN_API_SetSteadyKey("u", std::string(64, 't').c_str()), 1);
  EXPECT_EQ(YRN_API_SetSteadyKey("u", nullptr), kFsmBadLength);
  EXPECT_EQ(YRN_API_SetFileEncMode(1, nullptr), 1);
  EXPECT_EQ(load_file(secure("f")), "text");
}

using SettingsWithTunnel = TunnelTest;

TEST_F(SettingsWithTunnel, TheSteadyKeyIsTheTunnelUsers) {
  ASSERT_TRUE(log_in());
  ASSERT_EQ(YRN_API_FileEncInitEnv("/w"), 0);
  const TunnelRegisterInfo info = login_info();
  EXPECT_EQ(YRN_API_SetSteadyKey("someone else", "given"), 1);

  // With the flag set, the terminal ID comes from the login and the argument is ignored; without
  // it, the argument is used. The other gateway fields are the same both times.
  for (const bool online : {true, false}) {
    g_ulOnlineKeyFlag = online;
    ASSERT_EQ(YRN_API_SetSteadyKey(info.user_name, "given"), 0);
    // Copies the state in one expression, so the temporary that gives access to it is gone before
    // the checks run.
    const FsmFileState state = *LockedFsmState();
    const SessionId session = tunnel().session;
    EXPECT_EQ(state.ulOnlineFlag, online);
    EXPECT_EQ(state.gateway.aucTerminalID, online ? info.device_id : "given");
    EXPECT_EQ(state.gateway.aucGatewayAddr, info.server_url);
    // Only the low 16 bits of each half are kept: 0x12345678 would give 0x5678.
    EXPECT_EQ(state.gateway.usUserID, session.low & 0xFFFF);
    EXPECT_EQ(state.gateway.usSessionID, session.high & 0xFFFF);
  }
  YRN_API_FileEncCleanEnv();
}

TEST(Settings, ADirectoryIsMovedAsideWithItsContent) {
  const TempDir scratch;
  // A directory that does not exist counts as success.
  EXPECT_EQ(YRN_API_FileCleanDir((scratch / "old/").c_str()), 0);
  fs::create_directory(scratch / "old");
  write_file(scratch / "old/f", "kept");
  EXPECT_EQ(YRN_API_FileCleanDir((scratch / "old/").c_str()), 0);

  // The renamed directory is the only entry left in the scratch directory, so the first one listed
  // must be it.
  const fs::path aside = *fs::directory_iterator(scratch.path());
  EXPECT_THAT(aside.filename(), testing::MatchesRegex("old_[0-9]{10}"));
  EXPECT_EQ(read_file(aside / "f"), "kept");
}

TEST_F(Calls, LinesComeOneAtATime) {
  for (const std::string& path : {secure("f"), outside("f")}) {
    ASSERT_TRUE(store_file(path, "ab\n\nlonger than the buffer\ncd"));
    FsmFileHandle* file = yrn_fopen(path.c_str(), "r");
    char line[16];
    EXPECT_EQ(yrn_readline(line, 0, file), 0);
    std::vector<std::string> lines;
    // A blank line still has length 1 for its newline, so a length of 0 can end the loop. The
    // 16-byte buffer holds 15 characters and a terminator, which is why the long line is split
    // after "longer than the", and the rest follows in the next call.
    while (const uint32_t length = yrn_readline(line, sizeof line, file)) {
      EXPECT_EQ(lines.emplace_back(line).size(), length);
    }
    EXPECT_THAT(lines, ElementsAre("ab\n", "\n", "longer than the", " buffer\n", "cd"));
    EXPECT_EQ(yrn_errno(), kFsmEnd);
    yrn_fclose(file);
  }
}

TEST_F(Calls, APartialItemCountsAndNoSizeWraps) {
  for (const std::string& path : {secure("f"), outside("f")}) {
    ASSERT_TRUE(store_file(path, "0123456789"));
    FsmFileHandle* file = yrn_fopen(path.c_str(), "r+");
    char buffer[12];
    // Twelve bytes are asked for and ten are there: two whole items and a part, counted as three.
    EXPECT_EQ(yrn_fread(buffer, 4, 3, file), 3);
    yrn_fseek(file, 5, SEEK_SET);
    // 2 * 0x80000000 is 2^32, which is 0 in 32 bits. The call must still read the five bytes left,
    // which make two and a half items and count as three.
    EXPECT_EQ(yrn_fread(buffer, 2, 0x80000000, file), 3);
    EXPECT_EQ(std::string(buffer, 5), "56789");

    // 2 * 0x80000001 would wrap to 2 and write two bytes, so the call has to refuse before it
    // writes.
    EXPECT_EQ(yrn_fwrite(buffer, 2, 0x80000001, file), 0);
    // The position is 10 after the read, so this write would end five bytes past INT32_MAX.
    EXPECT_EQ(yrn_write(file, buffer, INT32_MAX - 5), 0);
    EXPECT_EQ(yrn_fchsize(file, 0x80000000), -1);
    EXPECT_EQ(yrn_errno(), kFsmBadLength);
    EXPECT_EQ(yrn_fseek(file, 0, 3), -1);
    EXPECT_EQ(yrn_errno(), kFsmBadArgument);
    EXPECT_EQ(yrn_fclose(file), 0);
    // The refused calls must not have altered the content or the length.
    EXPECT_EQ(load_file(path), "0123456789");
  }
}

TEST_F(Calls, ModesAreCheckedAndFilesCloseOnExec) {
  ASSERT_TRUE(store_file(secure("f"), "text", "wbbbbbbbbbbbbn"));
  for (const char* mode : {"wbbbbbbbbbbbbb", "", "z", "wx"}) {
    EXPECT_EQ(yrn_fopen(secure("f").c_str(), mode), nullptr) << mode;
  }
  FsmFileHandle* file = yrn_fopen(secure("f").c_str(), "a");
  // The flag keeps the descriptor from passing to a program that the process starts with exec.
  EXPECT_EQ(fcntl(fileno(static_cast<FILE*>(yrn_getrealhandle(file))), F_GETFD), FD_CLOEXEC);
  yrn_fclose(file);
  // The refused modes include some that begin with "w", and none of them may have truncated the
  // file.
  EXPECT_EQ(load_file(secure("f")), "text");
}

TEST(List, NodesJoinAtEitherEndAndLeave) {
  LIST_NODE head;
  LIST_NODE first;
  LIST_NODE last;
  LIST_Init(last);
  // LIST_Init has not been called on the head yet, so the add must leave the node unlinked.
  LIST_Add(last, head);
  EXPECT_FALSE(LIST_IsLinked(last));

  LIST_Init(head);
  LIST_Init(first);
  LIST_AddTail(last, head);
  // LIST_Add puts a node in front and LIST_AddTail at the end, so the ring runs head, first, last
  // and back to head. The two checks below follow it in both directions.
  LIST_Add(first, head);
  EXPECT_THAT((std::array{head.next, first.next, last.next}), ElementsAre(&first, &last, &head));
  EXPECT_THAT((std::array{head.prev, last.prev, first.prev}), ElementsAre(&last, &first, &head));
  LIST_DelInit(first);
  // The node has already left the list, so this second removal must do nothing to the ring that
  // still holds last.
  LIST_DelIfLinked(first);
  LIST_DelIfLinked(last);
  EXPECT_TRUE(LIST_IsEmpty(head));
}

}  // namespace
}  // namespace yrn
