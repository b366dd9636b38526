#include "host/local_stream.h"

#include <unistd.h>

#include <cerrno>

#include "host/socket.h"

namespace yrn::host {
namespace {

constexpr int kFlags = SOCK_CLOEXEC | SOCK_NONBLOCK;
constexpr int kBacklog = 16;

}  // namespace

Descriptor::~Descriptor() {
  if (number_ >= 0) close_descriptor(number_);
}

Descriptor open_local_stream() { return Descriptor(::socket(AF_UNIX, SOCK_STREAM | kFlags, 0)); }

Descriptor listen_locally(sockaddr& address, socklen_t& size) {
  Descriptor listener = open_local_stream();
  const sockaddr unnamed{AF_UNIX};  // the kernel picks the name
  const bool listening = listener && ::bind(listener.get(), &unnamed, sizeof(sa_family_t)) == 0 &&
                         listen_on(listener.get(), kBacklog) == 0 &&
                         ::getsockname(listener.get(), &address, &size) == 0;
  return listening ? std::move(listener) : Descriptor();
}

int accept_from_this_process(int listener) {
  Descriptor stream(::accept4(listener, nullptr, nullptr, kFlags));
  if (!stream) return -errno;
  ucred peer{};
  socklen_t size = sizeof peer;
  const bool ours = ::getsockopt(stream.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
                    peer.pid == ::getpid();
  return ours ? stream.release() : -EAGAIN;
}

}  // namespace yrn::host
