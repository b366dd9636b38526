#include "host/datagram_errors.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
// This one needs timespec from the headers above.
#include <linux/errqueue.h>

namespace yrn::host {
namespace {

// A path that only wants smaller datagrams is no failure: the kernel fragments from then on.
std::optional<int> unreachable_error(msghdr& message) {
  const cmsghdr* const control = CMSG_FIRSTHDR(&message);
  if (control == nullptr || control->cmsg_type != IP_RECVERR) return std::nullopt;
  sock_extended_err error{};
  std::memcpy(&error, CMSG_DATA(control), sizeof error);
  if (error.ee_origin != SO_EE_ORIGIN_ICMP || error.ee_errno == EMSGSIZE) return std::nullopt;
  return static_cast<int>(error.ee_errno);
}

}  // namespace

int collect_datagram_errors(int socket) {
  const int on = 1;
  return setsockopt(socket, IPPROTO_IP, IP_RECVERR, &on, sizeof on) == 0 ? 0 : -errno;
}

std::optional<int> take_datagram_errors(int socket, HostEndpoint destination) {
  std::optional<int> found;
  for (;;) {
    sockaddr_in sent_to{};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(sock_extended_err) + sizeof sent_to)> room;
    msghdr message{.msg_name = &sent_to,
                   .msg_namelen = sizeof sent_to,
                   .msg_control = room.data(),
                   .msg_controllen = room.size()};
    if (recvmsg(socket, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return found;
    const HostEndpoint about{ntohl(sent_to.sin_addr.s_addr), ntohs(sent_to.sin_port)};
    if (!found && about == destination) found = unreachable_error(message);
  }
}

}  // namespace yrn::host
