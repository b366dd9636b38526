#include "support/library/pty_line.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "console/terminal/lines.h"
#include "console/user_interface/hot_plug.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

// The device codes of the line's ioctl, and the port driver's answers of card and port.
constexpr uint32_t kSpeed = 201;
constexpr uint32_t kCardQuestion = 217;
constexpr uint32_t kPortQuestion = 218;

// What the reader hands the line at once at most, and the serial speeds by their terminal codes:
// a character takes ten bit times (start, eight data bits, stop).
constexpr size_t kReadMax = 256;
constexpr uint32_t kBitsPerCharacter = 10;
constexpr struct {
  speed_t code;
  uint32_t bits_per_second;
} kSpeeds[] = {{B1200, 1200},     {B2400, 2400},     {B4800, 4800},    {B9600, 9600},
               {B19200, 19200},   {B38400, 38400},   {B57600, 57600},  {B115200, 115200},
               {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};

uint32_t bits_per_second(speed_t code) {
  for (const auto& row : kSpeeds) {
    if (row.code == code) return row.bits_per_second;
  }
  return 9600;
}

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

// The TTY line with a pseudo-terminal open for it, or null (reported).
Line* PtyLine::open_for_line() {
  Line* record = LINE_GetLine(line_);
  if (record == nullptr || record->ulLineType != kLineTty) {
    ADD_FAILURE() << "no TTY line " << line_;
    return nullptr;
  }
  if (!open_pty()) {
    ADD_FAILURE() << "no pseudo-terminal for line " << line_;
    return nullptr;
  }
  return record;
}

PtyLine::PtyLine(uint32_t line) : line_(line) {
  Line* record = open_for_line();
  if (record == nullptr) return;
  const std::string name = "tty" + std::to_string(record->ulRelIndex + 1);
  set_line_name(*record, name.c_str());
  {
    const std::lock_guard lock(console_mutex());
    record->stOps.pfTransmit = transmit;
    record->stOps.pfIoctl = ioctl;
    record->ulDrvHandle = reinterpret_cast<uintptr_t>(this);
  }
  record->stOps.pfIoctl(record->ulDrvHandle, kLineIoRegister, reinterpret_cast<uintptr_t>(record));
  set_line_setting(*record, &Line::ulPresent, 1);
  // An interactive asynchronous port, as the port's driver reports it.
  record->stOps.pfControl(line, kLineCtlAsyncTwo);
  start_reader();
}

PtyLine::PtyLine(uint32_t line, HotPlugged) : line_(line) {
  if (open_for_line() == nullptr) return;
  const std::string name = std::string("Async").append(std::to_string(line - 1));
  std::memcpy(port_.if_szIfName.data(), name.c_str(), name.size() + 1);
  port_.if_ulIfType = kIfLineAsync;
  port_.if_ulIfIndex = 0x100 + line;
  port_.if_ulDrvHandle = reinterpret_cast<uintptr_t>(this);
  port_.if_pfDrvIoctl = port_ioctl;
  if (LINE_HotPlug(&port_, kLineHotInsert) != 0) {
    ADD_FAILURE() << "line " << line << " refused its port";
    return;
  }
  inserted_ = true;
  start_reader();
}

uint32_t PtyLine::remove() {
  if (!inserted_) return 1;
  const uint32_t result = LINE_HotPlug(&port_, kLineHotRemove);
  if (result == 0) {
    inserted_ = false;
    removed_ = true;
  }
  return result;
}

void PtyLine::note_use() const {
  if (removed_.load()) used_after_removal_.fetch_add(1);
}

void PtyLine::start_reader() {
  reader_ = std::thread([this] { read_master(); });
  reader_started_ = true;
}

PtyLine::~PtyLine() {
  if (stop_[1] >= 0) {
    const char stop = 1;
    EXPECT_EQ(write(stop_[1], &stop, 1), 1);
  }
  if (reader_.joinable()) reader_.join();
  // The line lets go of the driver, once a transmit in flight has ended, before its descriptors go.
  if (inserted_) {
    EXPECT_EQ(LINE_HotPlug(&port_, kLineHotDiscard), 0U);
  } else if (Line* record = LINE_GetLine(line_);
             record != nullptr && reader_started_ && port_.if_pfDrvIoctl == nullptr) {
    const LineDriverHold hold(*record);
    EXPECT_TRUE(hold.quiet());
    set_line_setting(*record, &Line::ulPresent, 0);
    const std::unique_lock lock = lock_line_driver(*record);
    record->ulDrvHandle = 0;
    record->stOps.pfTransmit = nullptr;
    record->stOps.pfIoctl = nullptr;
  }
  for (const int fd : {master_, slave_, stop_[0], stop_[1], wake_[0], wake_[1]}) {
    if (fd >= 0) close(fd);
  }
}

bool PtyLine::open_pty() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
  if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) return false;
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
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

std::string PtyLine::receive(size_t count, std::chrono::milliseconds patience) const {
  std::string got;
  std::array<char, 4096> buffer{};
  const int patience_ms = static_cast<int>(patience.count());
  while (got.size() < count) {
    pollfd wait{slave_, POLLIN, 0};
    if (poll(&wait, 1, patience_ms) <= 0) break;
    const ssize_t some = read(slave_, buffer.data(), std::min(buffer.size(), count - got.size()));
    if (some <= 0) break;
    got.append(buffer.data(), static_cast<size_t>(some));
  }
  return got;
}

// The line owns the master; the slave is the peer's end of the serial port, whose settings the
// ioctl changes. A chunk is taken whole or not at all: what the master takes of it in part is
// held and written first, by the next transmit or by the reader once the master has room.
uint32_t PtyLine::transmit(uintptr_t driver, const uint8_t* data, uint32_t length) {
  auto* self = reinterpret_cast<PtyLine*>(driver);
  self->note_use();
  const std::lock_guard lock(self->held_mutex_);
  if (!self->write_held()) {
    self->found_full_ = true;
    self->told_busy_ = true;
    self->wake_reader();
    return kLineTransmitBusy;
  }
  ssize_t written = 0;
  do {
    written = write(self->master_, data, length);
  } while (written < 0 && errno == EINTR);
  if (written < 0 && errno != EAGAIN) return kLineTransmitFailed;
  if (written < 0) {
    self->found_full_ = true;
    self->told_busy_ = true;
    self->wake_reader();
    return kLineTransmitBusy;
  }
  if (static_cast<uint32_t>(written) < length) {
    self->found_full_ = true;
    self->held_.assign(reinterpret_cast<const char*>(data) + written, length - written);
    self->wake_reader();
  }
  return kLineSent;
}

bool PtyLine::write_held() {
  while (!held_.empty()) {
    const ssize_t written = write(master_, held_.data(), held_.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    held_.erase(0, static_cast<size_t>(written));
  }
  return true;
}

void PtyLine::tell_room() {
  {
    const std::lock_guard lock(held_mutex_);
    if (!write_held() || !told_busy_) return;
    told_busy_ = false;
  }
  line_can_take_more(line_);
}

void PtyLine::wake_reader() const {
  const char wake = 1;
  static_cast<void>(write(wake_[1], &wake, 1));  // a full pipe wakes it all the same
}

uintptr_t PtyLine::ioctl(uintptr_t driver, uint32_t code, uintptr_t argument) {
  const auto* self = reinterpret_cast<const PtyLine*>(driver);
  self->note_use();
  if (code == kLineIoRegister) return 0;
  return self->apply(code, argument);
}

// The port's own ioctl, reached through its interface record and, once registered, through the
// line's: the registration gives the driver the line, whose transmit operation it becomes and
// to which it reports its mode.
uint32_t PtyLine::port_ioctl(uintptr_t driver, uint32_t code, uintptr_t argument) {
  const auto* self = reinterpret_cast<const PtyLine*>(driver);
  self->note_use();
  switch (code) {
    case kLineIoRegister: {
      // The port is an interactive asynchronous one, as a reverse-telnet connection needs.
      Line& line = *reinterpret_cast<Line*>(argument);
      set_line_transmit(line, transmit);
      line.stOps.pfControl(line.ulLineIndex, kLineCtlAsyncTwo);
      return 0;
    }
    case kCardQuestion:
      *reinterpret_cast<uint32_t*>(argument) = 0;
      return 0;
    case kPortQuestion:
      *reinterpret_cast<uint32_t*>(argument) = self->line_ - 1;
      return 0;
    default:
      return static_cast<uint32_t>(self->apply(code, argument));
  }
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

// A serial port's receiver takes characters no faster than its speed: after each delivery the
// reader waits the time that its characters took on the wire, or until it is stopped. While bytes
// are held or a transmit was answered busy it also waits for room at the master, writes what is
// held and tells the line that the port takes more.
void PtyLine::read_master() {
  std::array<uint8_t, kReadMax> buffer{};
  int pace_ms = -1;
  for (;;) {
    pollfd stop{stop_[0], POLLIN, 0};
    if (pace_ms >= 0 && poll(&stop, 1, pace_ms) != 0) return;
    pace_ms = -1;
    bool waiting_for_room = false;
    {
      const std::lock_guard lock(held_mutex_);
      waiting_for_room = !held_.empty() || told_busy_;
    }
    const auto out = static_cast<short>(waiting_for_room ? POLLOUT : 0);
    std::array<pollfd, 3> waits{{{master_, static_cast<short>(POLLIN | out), 0},
                                 {stop_[0], POLLIN, 0},
                                 {wake_[0], POLLIN, 0}}};
    if (poll(waits.data(), waits.size(), -1) < 0) return;
    if (waits[1].revents != 0) return;
    if (waits[2].revents != 0) {
      char drained[16];
      while (read(wake_[0], drained, sizeof drained) > 0) {
      }
    }
    if ((waits[0].revents & POLLOUT) != 0) tell_room();
    if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const ssize_t got = read(master_, buffer.data(), buffer.size());
    if (got < 0 && errno == EAGAIN) continue;
    if (got <= 0) return;
    const Line* record = LINE_GetLine(line_);
    if (record != nullptr && record->stOps.pfReceive != nullptr) {
      record->stOps.pfReceive(line_, buffer.data(), static_cast<uint32_t>(got));
    }
    termios now{};
    const speed_t speed = tcgetattr(slave_, &now) == 0 ? cfgetispeed(&now) : B9600;
    const uint64_t bits = static_cast<uint64_t>(got) * kBitsPerCharacter * 1000;
    pace_ms = static_cast<int>(bits / bits_per_second(speed));
  }
}

}  // namespace yrn::test
