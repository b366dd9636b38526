/*
 * Runs the file and directory calls on real files in a temporary directory, and on /dev/full and
 * /proc/self/exe for errors that ordinary files do not give. Besides the result codes, the tests
 * check what is left on disk, since a refused call must not harm what was there.
 */
#include "os/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/pattern.h"
#include "support/temp_dir.h"

namespace yrn {
namespace {

class Files : public testing::Test {
 protected:
  // Makes the temporary directory the current one for the whole process, so the relative paths in
  // the tests stay inside it.
  Files() { EXPECT_EQ(VOS_ChangeDir(dir_.path().c_str()), 0); }

  test::TempDir dir_;
};

TEST_F(Files, DirectoryPathsAreMadeOrRefused) {
  // Backslashes count as separators, and doubled or trailing ones are ignored.
  EXPECT_EQ(VOS_CreateDirPath((dir_ / "a\\b//c/").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory("a/b/c"));
  EXPECT_EQ(ensure_directory("a/b"), DirectoryState::kExisted);
  EXPECT_EQ(ensure_directory("x"), DirectoryState::kCreated);
  // Refused because it still holds b.
  EXPECT_EQ(VOS_RemoveDir("a"), kFileRemoveDirFailed);

  test::write_file("plain", "x");
  // The last path has 256 characters. Its long name alone would be allowed on Linux, so the whole
  // length is what counts, and it is checked before "long" is made.
  for (const std::string& bad : {std::string(), std::string("plain"), std::string("plain/below"),
                                 "long/" + std::string(251, 'd')}) {
    EXPECT_EQ(VOS_CreateDirPath(bad.c_str()), 1) << bad;
  }
  EXPECT_EQ(VOS_FileAccess("long"), 1);
  EXPECT_EQ(VOS_CreateDirPath(nullptr), kFileBadArgument);
}

TEST_F(Files, SeekingGivesTheOldPositionAndFollowsTheReads) {
  test::write_file("f", "0123456789");
  FileHandle file;
  EXPECT_EQ(VOS_OpenFile("missing", file), kFileOpenFailed);
  EXPECT_EQ(VOS_OpenFile(".", file), kFileOpenFailed);
  ASSERT_EQ(VOS_OpenFile("f", file), 0);
  // Programs started later do not inherit the descriptor.
  EXPECT_EQ(fcntl(fileno(file.get()), F_GETFD), FD_CLOEXEC);

  uint8_t bytes[3];
  uint32_t count = 0, position = 0;
  EXPECT_EQ(VOS_ReadFile(file, bytes, count), 0);
  // Three bytes are read, so the old position is 3 and the new one 4. The write then replaces the
  // characters 4 and 5, which gives 0123ab6789.
  EXPECT_EQ(VOS_SeekFile(file, SeekOrigin::kCurrent, 1, position), 0);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(VOS_WriteFile(file, bytes_of("ab")), 0);
  EXPECT_EQ(VOS_SeekFile(file, SeekOrigin::kStart, -1, position), kFileSeekFailed);
  EXPECT_EQ(VOS_SeekFile(file, SeekOrigin{3}, 0, position), kFileBadArgument);
  EXPECT_EQ(VOS_SeekFile(file, SeekOrigin::kEnd, 0, position), 0);
  // Reading at the end is a success with a count of 0, not an error.
  EXPECT_EQ(VOS_ReadFile(file, bytes, count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(VOS_CloseFile(file), 0);
  EXPECT_EQ(VOS_CloseFile(file), kFileBadArgument);
  EXPECT_EQ(test::read_file("f"), "0123ab6789");
}

TEST_F(Files, ReadAndWriteErrorsAreNotSuccess) {
  FileHandle file;
  ASSERT_EQ(VOS_OpenFile("/dev/full", file), 0);
  // /dev/full refuses each write with ENOSPC, 28 on Linux. The write itself must report it; an
  // error held back until the file is closed would be missed.
  EXPECT_EQ(VOS_WriteFile(file, bytes_of("x")), kFileWriteFailed);
  EXPECT_EQ(VOS_GetFileErrno(), 28);

  // Opened by the host function because VOS_OpenFile refuses directories. Reading one fails with
  // an error that has no number of its own here.
  file = host::open_for_reading(".");
  uint8_t byte[1];
  uint32_t count = 0;
  EXPECT_EQ(VOS_ReadFile(file, byte, count), kFileReadFailed);
  EXPECT_EQ(VOS_GetFileErrno(), kUnknownFileErrno);
}

// Not even root may write to a program that is running.
TEST_F(Files, OneThatCannotBeWrittenOpensForReading) {
  FileHandle file;
  ASSERT_EQ(VOS_OpenFile("/proc/self/exe", file), 0);
  uint8_t magic[4];
  uint32_t count = 0;
  EXPECT_EQ(VOS_ReadFile(file, magic, count), 0);
  EXPECT_EQ(text_of(magic), "\177ELF");
}

TEST_F(Files, CopyingAndRenamingDestroyNothing) {
  const std::string content = test::to_text(test::pattern(3000));
  test::write_file("a", content);
  test::write_file("taken", "keep");
  // The same file under another spelling: opening it as the target would empty the source.
  EXPECT_EQ(VOS_CopyFile("a", "./a"), kFileCopyOpenFailed);
  // The source has to be opened first, or "taken" would lose its content.
  EXPECT_EQ(VOS_CopyFile("missing", "taken"), kFileCopyOpenFailed);
  EXPECT_EQ(VOS_CopyFile("a", "/dev/full"), kFileCopyWriteFailed);
  // A plain POSIX rename would replace the target.
  EXPECT_EQ(VOS_RenameFile("a", "taken"), kFileRenameFailed);
  EXPECT_EQ(test::read_file("taken"), "keep");

  EXPECT_EQ(VOS_CopyFile("a", "b"), 0);
  EXPECT_EQ(VOS_RenameFile("b", "c"), 0);
  EXPECT_EQ(test::read_file("c"), content);
  uint32_t size = 1;
  // Creating a file that exists empties it: 3000 bytes become 0.
  EXPECT_EQ(VOS_CreateFile("c"), 0);
  EXPECT_EQ(VOS_GetFileSize("c", size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(VOS_DeleteFile("b"), kFileDeleteFailed);
}

}  // namespace
}  // namespace yrn
