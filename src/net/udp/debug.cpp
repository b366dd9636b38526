// UDP's packet line. Runs inside the global section.

#include "net/udp/debug.h"

#include <string>

#include "base/format.h"
#include "log/info_center.h"
#include "net/socket/debug.h"

namespace yrn {
namespace {

constexpr uint32_t kInfoUdp = 0x03923005;
constexpr size_t kLineLimit = 256;

}  // namespace

void UDP_DebugPacket(std::string_view prefix, const IpHeader& ip, const UdpHeader* udp) {
  std::string line = format_text("\r\n%u: ", trace_seconds());
  line += prefix;
  if (udp != nullptr) {
    line += format_text("\r\nsrc = %s:%u, ", SOCK_AddrToText(ip.source).c_str(), udp->source_port);
    line += format_text("dst = %s:%u, ", SOCK_AddrToText(ip.destination).c_str(),
                        udp->destination_port);
    line += format_text("datalen = %u",
                        udp->length >= kUdpHeaderLength ? udp->length - kUdpHeaderLength : 0U);
  }
  if (line.size() > kLineLimit) line.resize(kLineLimit);
  send_info(kInfoUdp, {line});
}

void trace_socket(std::string_view direction, const SOCKET_S& socket, const IpHeader& ip,
                  const UdpHeader& udp) {
  std::string prefix(direction);
  prefix += format_text("task = %s(%u), socketid = %u,", task_name(socket.so_ulOwnerTask).c_str(),
                        socket.so_ulOwnerTask, socket_descriptor(socket));
  UDP_DebugPacket(prefix, ip, &udp);
}

}  // namespace yrn
