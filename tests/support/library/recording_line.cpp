/*
 * Acts as the driver of a TTY line by putting its own static operations and its address into the
 * line's record. What the line transmits comes back through that driver handle and is appended to
 * a list under a mutex, which the test reads as pieces, as one text or from a mark onwards. Typed
 * bytes go the other way, straight into the line's receive operation. Teardown stops a running
 * session before it clears the record.
 */
#include "support/library/recording_line.h"

#include <gtest/gtest.h>

#include "console/terminal/lines.h"
#include "console/terminal/session.h"
#include "os/task.h"
#include "support/wait.h"

namespace yrn::test {

RecordingLine::RecordingLine(uint32_t line) : line_(line) {
  Line* record = LINE_GetLine(line);
  if (record == nullptr || record->ulLineType != kLineTty) {
    ADD_FAILURE() << "no TTY line " << line;
    return;
  }
  std::snprintf(record->szLineName, sizeof record->szLineName, "tty%u", record->ulRelIndex + 1);
  record->stOps.pfTransmit = transmit;
  record->stOps.pfIoctl = ioctl;
  {
    const std::lock_guard lock(console_mutex());
    record->ulDrvHandle = reinterpret_cast<uintptr_t>(this);
  }
  // This call reaches ioctl() below, so the registration is the first entry that ioctls() returns.
  record->stOps.pfIoctl(record->ulDrvHandle, kLineIoRegister, reinterpret_cast<uintptr_t>(record));
  record->ulPresent = 1;
}

RecordingLine::~RecordingLine() {
  Line* record = LINE_GetLine(line_);
  if (record == nullptr) return;
  // A session still running on the line is ended first, and its task left, so that nothing
  // transmits through the operations taken back.
  if (const std::shared_ptr<ExecSession> session = line_session(line_)) {
    const uintptr_t thread = session->thread;
    EXEC_Control(line_, kExecStopCode);
    EXPECT_TRUE(eventually([&] { return !task_thread_is_alive(thread); }));
  }
  record->ulPresent = 0;
  const std::lock_guard lock(console_mutex());
  record->ulDrvHandle = 0;
  record->stOps.pfTransmit = nullptr;
  record->stOps.pfIoctl = nullptr;
}

void RecordingLine::type(std::string_view bytes) const {
  const Line* record = LINE_GetLine(line_);
  ASSERT_NE(record, nullptr);
  record->stOps.pfReceive(line_, reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<uint32_t>(bytes.size()));
}

std::vector<std::string> RecordingLine::transmits() const {
  const std::lock_guard lock(mutex_);
  return sent_;
}

std::string RecordingLine::screen() const {
  const std::lock_guard lock(mutex_);
  std::string all;
  for (const std::string& piece : sent_) all += piece;
  return all;
}

std::string RecordingLine::take_new() {
  // screen() takes the mutex itself, so it has to run before the lock here. The mark becomes the
  // length of that copy, so bytes sent in between stay new for the next call.
  std::string all = screen();
  const std::lock_guard lock(mutex_);
  std::string fresh = all.substr(std::min(taken_, all.size()));
  taken_ = all.size();
  return fresh;
}

bool RecordingLine::wait_for(std::string_view text) {
  size_t end = 0;
  const bool seen = eventually([&] {
    const std::string all = screen();
    const size_t at = all.find(text, std::min(taken_, all.size()));
    if (at == std::string::npos) return false;
    end = at + text.size();
    return true;
  });
  if (seen) {
    const std::lock_guard lock(mutex_);
    // With "login: x" on the screen and the mark at 0, a wait for "login:" moves the mark to 6 and
    // leaves " x" for the next call.
    taken_ = end;
  }
  return seen;
}

void RecordingLine::refuse_next(uint32_t count, uint32_t answer) {
  const std::lock_guard lock(mutex_);
  refusals_ = count;
  refusal_answer_ = answer;
}

std::vector<std::pair<uint32_t, uintptr_t>> RecordingLine::ioctls() const {
  const std::lock_guard lock(mutex_);
  return ioctls_;
}

uint32_t RecordingLine::transmit(uintptr_t driver, const uint8_t* data, uint32_t length) {
  auto* self = reinterpret_cast<RecordingLine*>(driver);
  // Runs before the mutex is taken, so the callback may call screen() or calls() without a
  // deadlock.
  if (self->watch_) self->watch_(std::string_view(reinterpret_cast<const char*>(data), length));
  const std::lock_guard lock(self->mutex_);
  ++self->calls_;
  if (self->refusals_ > 0) {
    --self->refusals_;
    return self->refusal_answer_;
  }
  self->sent_.emplace_back(reinterpret_cast<const char*>(data), length);
  return kLineSent;
}

uintptr_t RecordingLine::ioctl(uintptr_t driver, uint32_t code, uintptr_t argument) {
  auto* self = reinterpret_cast<RecordingLine*>(driver);
  const std::lock_guard lock(self->mutex_);
  self->ioctls_.emplace_back(code, argument);
  return 0;
}

}  // namespace yrn::test
