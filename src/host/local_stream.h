// Byte streams within this process, for code that insists on connecting a real socket. They are
// used with the calls of host/socket.h, and none of them blocks.

#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>
#include <span>
#include <utility>

namespace yrn::host {

// Closes a descriptor. A negative number, which is how the calls report failure, makes it empty.
class Descriptor {
 public:
  explicit Descriptor(int number = -1) : number_(number < 0 ? -1 : number) {}
  Descriptor(Descriptor&& other) noexcept : number_(other.release()) {}
  Descriptor& operator=(Descriptor other) noexcept {
    std::swap(number_, other.number_);
    return *this;
  }
  ~Descriptor();

  int get() const { return number_; }
  int release() { return std::exchange(number_, -1); }
  explicit operator bool() const { return number_ >= 0; }

 private:
  int number_;
};

Descriptor open_local_stream();

// Listens where no port and no file stands for it.
//
// A stream that connects to it sees a peer with a path for its name, if /dev/shm, /tmp or TMPDIR
// can be written. That file is removed at once and reached through a descriptor. Otherwise the name
// is an abstract one.
class LocalListener {
 public:
  LocalListener();

  explicit operator bool() const { return static_cast<bool>(socket_); }
  int descriptor() const { return socket_.get(); }

  // What to connect to: no longer than a sockaddr_in6.
  std::span<const uint8_t> address() const {
    return {reinterpret_cast<const uint8_t*>(&address_), address_size_};
  }

  // The next connection. That of another process is closed, and gives -EAGAIN like none.
  int accept() const;

 private:
  bool bind_to_removed_file(const char* directory);
  bool bind_to_abstract_name();

  Descriptor socket_;
  Descriptor file_;
  sockaddr_un address_{AF_UNIX};
  socklen_t address_size_ = sizeof address_;
};

}  // namespace yrn::host
