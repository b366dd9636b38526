// Byte streams within this process, for code that insists on connecting a real socket. They are
// used with the calls of host/socket.h, and none of them blocks.

#pragma once

#include <sys/socket.h>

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

// Listens at an unused abstract address, which it writes; `size` gives the room and receives the
// length. No file and no port stands for such an address.
Descriptor listen_locally(sockaddr& address, socklen_t& size);

// Takes the next connection. Any process can see the address: theirs are closed, and give -EAGAIN.
int accept_from_this_process(int listener);

}  // namespace yrn::host
