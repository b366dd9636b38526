// The reads of one pass of the VTY task over one connection. Runs in the VTY task.

#include "console/vty/client_reads.h"

#include <algorithm>

namespace yrn {

VtyReadEnd vty_read_connection(VTYDRV& driver, VtyConnection& connection, uint32_t& share,
                               uint32_t& bytes_read) {
  if (!connection.send_kept()) return VtyReadEnd::kLineWaits;
  while (share > 0) {
    // Always a whole buffer: a short read made up here would look like a lone key to the
    // line-end filter.
    const int32_t count = connection.read(driver.ucRecvBuf);
    if (count == 0) return VtyReadEnd::kEnded;
    if (count < 0) return VtyReadEnd::kDrained;
    const uint32_t length = std::min(static_cast<uint32_t>(count), uint32_t{kVtyRecvBufSize});
    driver.ulRecvLen = length;
    bytes_read += length;
    share -= std::min(share, length);
    if (driver.ulPortKind != kVtyPortRaw) {
      VTY_FsmProcess(driver, connection);
    } else if (driver.ucRecvBuf[length - 1] == kTelnetCtrlBracket) {
      connection.release_redirect();
    } else {
      connection.raw_transmit(ByteView(driver.ucRecvBuf).first(length));
    }
    if (connection.released()) return VtyReadEnd::kReleased;
    if (connection.output_kept()) return VtyReadEnd::kLineWaits;
  }
  return VtyReadEnd::kShareSpent;
}

}  // namespace yrn
