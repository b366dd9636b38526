/*
 * Checks the locking calls from three sides: nesting of the global section, recursion of the
 * mutex, and the cost of calls that nobody contends for. Other threads act as probes: they try to
 * enter or lock while the test thread holds a known number of levels. The last test runs in a
 * child process that forbids itself system calls, so its exit status is the only result that comes
 * back.
 */
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <thread>
#include <vector>

#include "os/event.h"
#include "os/global_section.h"
#include "os/mutex.h"
#include "os/semaphore.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

// The join returns only once the other thread has got in, so a level left held by the caller shows
// as a hang, not as a failed expectation.
void enter_from_another_thread() {
  std::thread([] { const GlobalSection section; }).join();
}

TEST(GlobalSections, NestAndIgnoreAStrayRelease) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(VOS_SplIMP(), 1U);
  // Three levels are held, so the releases leave 2, 1 and 0; the fourth has nothing to release and
  // still answers 0.
  for (const uint32_t left : {2, 1, 0, 0}) EXPECT_EQ(VOS_SplX(), left);
  enter_from_another_thread();
}

TEST(GlobalSections, APauseGivesUpEveryLevelAndTakesThemBack) {
  int guarded = 0;
  const auto work = [&] {
    for (int i = 0; i < 10000; ++i) {
      const GlobalSection outer;
      const GlobalSection inner;
      {
        // Without giving up both levels here, the join in round 0 would wait forever. The end of
        // this scope takes both back before the depth is read.
        const GlobalSectionPause pause;
        if (i == 0) enter_from_another_thread();
      }
      ASSERT_EQ(global_section_depth(), 2U);
      // A plain int: the section is what keeps the two threads' increments apart.
      ++guarded;
    }
  };
  { const std::jthread threads[] = {std::jthread(work), std::jthread(work)}; }
  EXPECT_EQ(guarded, 20000);
}

TEST(Mutexes, AreRecursiveAndIgnoreANullHandle) {
  OsalMutex* mutex = nullptr;
  EXPECT_EQ(OSAL_MutexLock(mutex), 0U);
  OSAL_MutexUnlock(mutex);
  ASSERT_EQ(OSAL_MutexCreate(mutex), 0U);
  EXPECT_EQ(OSAL_MutexLock(mutex) + OSAL_MutexLock(mutex), 2U);
  OSAL_MutexUnlock(mutex);
  // One of two levels is still held. The attempt needs another thread, because this one could lock
  // recursively.
  std::thread([&] { EXPECT_FALSE(mutex->try_lock()); }).join();
  OSAL_MutexUnlock(mutex);
  OSAL_MutexDelete(mutex);
}

// From here on any system call of this thread kills the process, but for its exit and the memory
// calls that a sanitizer makes on its own account.
bool forbid_system_calls() {
  std::vector<sock_filter> program{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  for (const uint32_t call : {SYS_exit_group, SYS_mmap, SYS_munmap, SYS_madvise, SYS_sigaltstack}) {
    // A match runs the next instruction, which allows the call; a mismatch skips it and reaches
    // the next comparison.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  // The kernel takes a filter from an unprivileged process only after this flag is set.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

void use_locks_without_system_calls() {
  // The task must exist and be asleep before the filter is installed, since starting a thread
  // needs system calls.
  const test::TestTask sleeper([] { VOS_T_Delay(1'000'000); });
  sleeper.wait_until_blocked();
  SemaphoreId semaphore = 0;
  uint32_t failures = VOS_SmCreate(nullptr, 0, kSemaphoreFifoOrder, semaphore);
  for (int round = 0; round < 100; ++round) {
    // A sanitizer probes each type with system calls the first time it meets it.
    if (round == 1 && !forbid_system_calls()) _exit(2);
    const GlobalSection section;
    failures |= VOS_EventWrite(sleeper.id(), 1);
    // The count starts at 0, so V must precede P; the other way round P would block.
    failures |= VOS_SmV(semaphore);
    failures |= VOS_SmP(semaphore, kWaitForever);
  }
  // Leaves directly, because a normal return would run the sleeper's destructor under the filter.
  syscall(SYS_exit_group, failures != 0);
}

TEST(UncontendedCalls, MakeNoSystemCall) {
  EXPECT_EXIT(use_locks_without_system_calls(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace yrn
