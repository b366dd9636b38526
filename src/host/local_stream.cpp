#include "host/local_stream.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "host/socket.h"

namespace yrn::host {
namespace {

constexpr int kFlags = SOCK_CLOEXEC | SOCK_NONBLOCK;
constexpr int kBacklog = 16;

sockaddr* generic(sockaddr_un& address) { return reinterpret_cast<sockaddr*>(&address); }

bool set_path(sockaddr_un& address, const std::string& path) {
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_path[path.copy(address.sun_path, path.size())] = '\0';
  return true;
}

}  // namespace

Descriptor::~Descriptor() {
  if (number_ >= 0) close_descriptor(number_);
}

Descriptor open_local_stream() { return Descriptor(::socket(AF_UNIX, SOCK_STREAM | kFlags, 0)); }

LocalListener::LocalListener() {
  const bool bound = bind_to_removed_file("/dev/shm") || bind_to_removed_file("/tmp") ||
                     bind_to_removed_file(::secure_getenv("TMPDIR")) || bind_to_abstract_name();
  if (!bound || listen_on(socket_.get(), kBacklog) != 0) socket_ = Descriptor();
}

bool LocalListener::bind_to_removed_file(const char* directory) {
  uint64_t random = 0;
  sockaddr_un file{AF_UNIX};
  socket_ = open_local_stream();
  if (!directory || ::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random ||
      !set_path(file, directory + ("/yrnapi-" + std::to_string(random))) ||
      ::bind(socket_.get(), generic(file), sizeof file) != 0) {
    return false;
  }
  file_ = Descriptor(::open(file.sun_path, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  ::unlink(file.sun_path);

  const std::string path = "/proc/self/fd/" + std::to_string(file_.get());
  address_size_ = offsetof(sockaddr_un, sun_path) + path.size() + 1;
  return set_path(address_, path) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Given no name, the kernel picks one.
bool LocalListener::bind_to_abstract_name() {
  socket_ = open_local_stream();
  address_size_ = sizeof address_;
  return ::bind(socket_.get(), generic(address_), sizeof(sa_family_t)) == 0 &&
         ::getsockname(socket_.get(), generic(address_), &address_size_) == 0;
}

int LocalListener::accept() const {
  Descriptor stream(::accept4(socket_.get(), nullptr, nullptr, kFlags));
  if (!stream) return -errno;
  ucred peer{};
  socklen_t size = sizeof peer;
  const bool ours = ::getsockopt(stream.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
                    peer.pid == ::getpid();
  return ours ? stream.release() : -EAGAIN;
}

}  // namespace yrn::host
