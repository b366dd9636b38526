// A port driver for a TTY line on a pseudo-terminal, whose slave is the peer's end of the serial
// port: it makes the line present, writes what the line transmits to the master, delivers what
// the peer writes to the line's receive operation from a reader thread of its own, and applies
// the serial settings of the line's ioctl to the slave, so that the kernel's terminal layer holds
// them and tcgetattr reads them back. A setting the terminal layer does not take is refused. The
// line table must exist (LINE_Init).

#pragma once

#include <termios.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace yrn::test {

class PtyLine {
 public:
  // A TTY line by absolute index, 1 to 32.
  explicit PtyLine(uint32_t line);
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;
  // Stops the reader and makes the line absent again; its session must have ended.
  ~PtyLine();

  uint32_t line() const { return line_; }
  // The slave's settings as the terminal layer holds them.
  termios settings() const;
  // Sets the slave's settings: true when the terminal layer holds them as given.
  bool settings_taken(const termios& wanted) const;
  // Writes the bytes to the slave, as the peer on the serial port would type them.
  void type(const std::string& bytes) const;

 private:
  static uint32_t transmit(uintptr_t driver, const uint8_t* data, uint32_t length);
  static uintptr_t ioctl(uintptr_t driver, uint32_t code, uintptr_t argument);
  uintptr_t apply(uint32_t code, uintptr_t argument) const;
  bool open_pty();
  void read_master() const;

  uint32_t line_;
  int master_ = -1;
  int slave_ = -1;
  int stop_[2] = {-1, -1};
  std::thread reader_;
  bool reader_started_ = false;
};

}  // namespace yrn::test
