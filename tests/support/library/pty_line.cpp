#include "support/library/pty_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "console/terminal/lines.h"

namespace yrn::test {
namespace {

// The device codes of the line's ioctl.
constexpr uint32_t kSpeed = 201;

// A code's change of the control flags: the bits it clears and the bits it sets.
struct FlagChange {
  uint32_t code;
  tcflag_t clear;
  tcflag_t set;
};

constexpr FlagChange kControlChanges[] = {
    {205, PARODD | CMSPAR, PARENB},      // even
    {206, 0, PARENB | PARODD | CMSPAR},  // mark
    {207, PARENB | PARODD | CMSPAR, 0},  // none
    {208, CMSPAR, PARENB | PARODD},      // odd
    {209, PARODD, PARENB | CMSPAR},      // space
    {210, CSTOPB, 0},                    // one stop bit
    {212, 0, CSTOPB},                    // two
    {213, CSIZE, CS5},
    {214, CSIZE, CS6},
    {215, CSIZE, CS7},
    {216, CSIZE, CS8},
    {202, CRTSCTS, 0},  // no flow control (the input flags too, below)
    {204, 0, CRTSCTS},
};

}  // namespace

PtyLine::PtyLine(uint32_t line) : line_(line) {
  Line* record = LINE_GetLine(line);
  if (record == nullptr || record->ulLineType != kLineTty) {
    ADD_FAILURE() << "no TTY line " << line;
    return;
  }
  if (!open_pty()) {
    ADD_FAILURE() << "no pseudo-terminal for line " << line;
    return;
  }
  std::snprintf(record->szLineName, sizeof record->szLineName, "tty%u", record->ulRelIndex + 1);
  record->stOps.pfTransmit = transmit;
  record->stOps.pfIoctl = ioctl;
  {
    const std::lock_guard lock(console_mutex());
    record->ulDrvHandle = reinterpret_cast<uintptr_t>(this);
  }
  record->stOps.pfIoctl(record->ulDrvHandle, kLineIoRegister, reinterpret_cast<uintptr_t>(record));
  record->ulPresent = 1;
  // An interactive asynchronous port, as the port's driver reports it.
  record->stOps.pfControl(line, kLineCtlAsyncTwo);
  reader_ = std::thread([this] { read_master(); });
  reader_started_ = true;
}

PtyLine::~PtyLine() {
  if (stop_[1] >= 0) {
    const char stop = 1;
    EXPECT_EQ(write(stop_[1], &stop, 1), 1);
  }
  if (reader_.joinable()) reader_.join();
  if (Line* record = LINE_GetLine(line_); record != nullptr && reader_started_) {
    record->ulPresent = 0;
    const std::lock_guard lock(console_mutex());
    record->ulDrvHandle = 0;
    record->stOps.pfTransmit = nullptr;
    record->stOps.pfIoctl = nullptr;
  }
  for (const int fd : {master_, slave_, stop_[0], stop_[1]}) {
    if (fd >= 0) close(fd);
  }
}

bool PtyLine::open_pty() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
  slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (slave_ < 0 || tcgetattr(slave_, &raw) != 0) return false;
  cfmakeraw(&raw);
  return tcsetattr(slave_, TCSANOW, &raw) == 0 && pipe2(stop_, O_CLOEXEC) == 0;
}

termios PtyLine::settings() const {
  termios now{};
  EXPECT_EQ(tcgetattr(slave_, &now), 0);
  return now;
}

void PtyLine::type(const std::string& bytes) const {
  EXPECT_EQ(write(slave_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// The line owns the master; the slave is the peer's end of the serial port, whose settings the
// ioctl changes.
uint32_t PtyLine::transmit(uintptr_t driver, const uint8_t* data, uint32_t length) {
  const auto* self = reinterpret_cast<const PtyLine*>(driver);
  return write(self->master_, data, length) == static_cast<ssize_t>(length) ? kLineSent
                                                                            : kLineTransmitFailed;
}

uintptr_t PtyLine::ioctl(uintptr_t driver, uint32_t code, uintptr_t argument) {
  const auto* self = reinterpret_cast<const PtyLine*>(driver);
  if (code == kLineIoRegister) return 0;
  return self->apply(code, argument);
}

uintptr_t PtyLine::apply(uint32_t code, uintptr_t argument) const {
  termios wanted{};
  if (tcgetattr(slave_, &wanted) != 0) return 1;
  if (code == kSpeed) {
    const char* text = reinterpret_cast<const char*>(argument);
    uint32_t speed = 0;
    const char* end = text + std::strlen(text);
    if (std::from_chars(text, end, speed).ptr != end) return 1;
    // Only the speeds the terminal layer knows are taken.
    if (cfsetspeed(&wanted, static_cast<speed_t>(speed)) != 0) return 1;
  } else if (code == 203) {
    wanted.c_cflag &= ~CRTSCTS;
    wanted.c_iflag |= IXON | IXOFF;
  } else {
    const FlagChange* change = nullptr;
    for (const FlagChange& row : kControlChanges) {
      if (row.code == code) change = &row;
    }
    if (change == nullptr) return 1;
    wanted.c_cflag = (wanted.c_cflag & ~change->clear) | change->set;
    if (code == 202 || code == 204) wanted.c_iflag &= ~(IXON | IXOFF);
  }
  return settings_taken(wanted) ? 0 : 1;
}

bool PtyLine::settings_taken(const termios& wanted) const {
  // tcsetattr succeeds when any part of the change was made: check that all of it was.
  termios now{};
  if (tcsetattr(slave_, TCSANOW, &wanted) != 0 || tcgetattr(slave_, &now) != 0) return false;
  return now.c_cflag == wanted.c_cflag && now.c_iflag == wanted.c_iflag &&
         cfgetospeed(&now) == cfgetospeed(&wanted);
}

void PtyLine::read_master() const {
  std::array<uint8_t, 1024> buffer{};
  for (;;) {
    std::array<pollfd, 2> waits{{{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}}};
    if (poll(waits.data(), waits.size(), -1) < 0) return;
    if (waits[1].revents != 0) return;
    const ssize_t got = read(master_, buffer.data(), buffer.size());
    if (got <= 0) return;
    const Line* record = LINE_GetLine(line_);
    if (record != nullptr && record->stOps.pfReceive != nullptr) {
      record->stOps.pfReceive(line_, buffer.data(), static_cast<uint32_t>(got));
    }
  }
}

}  // namespace yrn::test
