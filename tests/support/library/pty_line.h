// A port driver for a TTY line on a pseudo-terminal, whose slave is the peer's end of the serial
// port: it makes the line present, or has its port interface insert it, writes what the line
// transmits to the master without ever waiting (a transmit that finds the master full while the
// peer does not read is answered busy, and the end of a chunk taken in part is kept and goes
// first, so that nothing is lost or doubled; the line is told once the port takes more), delivers
// what the peer writes to the line's receive operation from a reader thread of its own, at no more
// than the line's speed, as a serial port would, and applies the serial settings of the line's
// ioctl to the slave, so that the kernel's terminal layer holds them and tcgetattr reads them back.
// A setting the terminal layer does not take is refused. The line table must exist (LINE_Init).

#pragma once

#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "console/terminal/lines.h"
#include "net/iface/interface.h"
#include "support/wait.h"

namespace yrn::test {

class PtyLine {
 public:
  // A TTY line by absolute index, 1 to 32.
  explicit PtyLine(uint32_t line);
  // The same line as the port "Async<line - 1>", whose interface inserts it (LINE_HotPlug): the
  // driver takes the line when it registers at the line's ioctl and answers the card and port.
  struct HotPlugged {};
  PtyLine(uint32_t line, HotPlugged);
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;
  // Stops the reader and makes the line absent again (a hot-plugged one by its port's discard,
  // unless removed already), which waits for a transmit in flight, and only then closes the
  // descriptors; its session must have ended.
  ~PtyLine();

  uint32_t line() const { return line_; }
  // The hot-plugged port's removal, which keeps the line's settings: its answer.
  uint32_t remove();
  // The slave's settings as the terminal layer holds them.
  termios settings() const;
  // Sets the slave's settings: true when the terminal layer holds them as given.
  bool settings_taken(const termios& wanted) const;
  // Writes the bytes to the slave, as the peer on the serial port would type them.
  void type(const std::string& bytes) const;
  // What the line transmitted, up to the count: less only when no byte comes within the patience.
  std::string receive(size_t count, std::chrono::milliseconds patience = kPatience) const;
  // Whether a transmit found the master full: the peer has stopped reading.
  bool found_full() const { return found_full_.load(); }
  // The transmits and ioctls that reached the driver after its port's removal had returned.
  uint32_t used_after_removal() const { return used_after_removal_.load(); }

 private:
  static uint32_t transmit(uintptr_t driver, const uint8_t* data, uint32_t length);
  static uintptr_t ioctl(uintptr_t driver, uint32_t code, uintptr_t argument);
  static uint32_t port_ioctl(uintptr_t driver, uint32_t code, uintptr_t argument);
  uintptr_t apply(uint32_t code, uintptr_t argument) const;
  Line* open_for_line();
  bool open_pty();
  void start_reader();
  void read_master();
  void note_use() const;
  // Writes what the master holds back; true once nothing is held.
  bool write_held();
  void wake_reader() const;
  // Writes what is held once the master has room, and tells the line if a transmit was refused.
  void tell_room();

  uint32_t line_;
  IFNET_S port_;
  bool inserted_ = false;
  int master_ = -1;
  int slave_ = -1;
  int stop_[2] = {-1, -1};
  int wake_[2] = {-1, -1};  // the reader's poll is made anew: bytes are held or a wait began
  // The end of a chunk that the master took only in part, which goes before anything else; and
  // whether a transmit was answered busy since the line was last told that the port takes more.
  std::mutex held_mutex_;
  std::string held_;
  bool told_busy_ = false;
  std::atomic<bool> removed_{false};
  std::atomic<bool> found_full_{false};
  mutable std::atomic<uint32_t> used_after_removal_{0};
  std::thread reader_;
  bool reader_started_ = false;
};

}  // namespace yrn::test
