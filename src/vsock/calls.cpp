// The callers' half of the tunnel socket calls: each hands its arguments to the VSOCK task and
// sleeps until that has the result. Buffers are not copied.

#include "vsock/calls.h"

#include <arpa/inet.h>

#include "log/log.h"
#include "net/socket/kit.h"
#include "os/kernel/sdk_state.h"
#include "traffic/counters.h"
#include "traffic/rtp_timing.h"
#include "traffic/statistics.h"
#include "tunnel/manager/context.h"
#include "vsock/event_queue.h"

namespace yrn {
namespace {

using enum VsockEventType;

constexpr int32_t kRefusedOption = 4;

// The arguments go into the event as machine words, pointers included, so a request holds at most
// six of them; yrn_recvfrom and yrn_sendto use all six. The event is on this stack frame, and
// everything it points to has to stay valid until the wait returns.
template <typename... Args>
int32_t request(VsockEventType type, Args... arguments) {
  if (!environment_ready()) return kEPerm;
  VsockEvent event(type, arguments...);
  // An event that was not queued has nobody to complete it, so waiting for it would never end. A
  // full or closed queue is therefore answered at once with the queue's own error.
  const int32_t error = VSOCK_EvtEnque(event);
  return error != 0 ? error : VSOCK_EvtWait(event);
}

// Answers kEPerm without troubling the task when the tunnel is offline. Calls that use request()
// directly travel to the task in that state and get kEOpNotSupp from it, except for yrn_close. The
// tunnel can also go offline after this test, so the task tests again.
template <typename... Args>
int32_t request_in_tunnel(VsockEventType type, Args... arguments) {
  return tunnel_offline() ? kEPerm : request(type, arguments...);
}

// Offers a datagram, with the other side's port, to one of the two RTP measurements.
void time_rtp(uint32_t (*record)(ByteView, uint16_t), const void* data, int32_t length,
              const void* address, int32_t address_length) {
  // After a receive the length is the call's result, so errors below zero and empty datagrams drop
  // out here.
  if (!data || length <= 0 || !address || address_length < kSockAddrInLength) return;
  record(bytes_at(data, length), ntohs(load<SockAddrIn>(address).sin_port));
}

// Gives a reference, so that the caller increments the counter itself. The choice rests on the
// result alone.
Counter& select_counter(int32_t result) {
  if (result == 0) return g_counters.selects_timed_out;
  return result > 0 ? g_counters.selects_ready : g_counters.selects_failed;
}

}  // namespace

int32_t yrn_listen(int32_t fd, int32_t backlog) { return request(kListen, fd, backlog); }

int32_t yrn_accept(int32_t fd, void* address, int32_t* length) {
  return request_in_tunnel(kAccept, fd, address, length);
}

int32_t yrn_setusetls(int32_t fd) {
  constexpr SdkLogId kLogId = sdk_log_id(LogModule::kCmtm, LogLevel::kNotice);
  // Only -1 is caught here. Any other bad descriptor shows up as an error from yrn_getsockname,
  // which is a full round trip through the task.
  if (fd == -1) {
    LOG_WITH_ID(kLogId, LogLevel::kWarn, "Failure to set use tls: illegal parameter");
    return kEInval;
  }
  SockAddrIn local;
  int32_t length = kSockAddrInLength;
  if (const int32_t error = yrn_getsockname(fd, &local, &length)) {
    LOG_WITH_ID(kLogId, LogLevel::kWarn,
                "Failure to set use tls: getsockname failed, socket=%d, ret=%d", fd, error);
    return error;
  }
  // The port travels in host order, which is how the task's handler unpacks it and registers it.
  return request(kSetusetls, fd, ntohs(local.sin_port));
}

int32_t watch_socket(int32_t fd, uint32_t conditions, const ReadySignal& signal) {
  return request(kWatch, fd, conditions, &signal);
}

}  // namespace yrn

using namespace yrn;

int32_t yrn_socket(int32_t family, int32_t type, int32_t protocol) {
  return request(kSocket, family, type, protocol);
}

int32_t yrn_bind(int32_t fd, const void* address, int32_t length) {
  return request(kBind, fd, address, length);
}

int32_t yrn_connect(int32_t fd, const void* address, int32_t length) {
  return request_in_tunnel(kConnect, fd, address, length);
}

int32_t yrn_shutdown(int32_t fd, int32_t how) {
  // A value outside the range is answered here and never reaches the task, whose handler works out
  // the directions from it.
  return how < kShutReceive || how > kShutBoth ? kEPerm : request(kShutdown, fd, how);
}

// No tunnel is needed, here or in the task, so that sockets can still be closed once the tunnel
// has gone.
int32_t yrn_close(int32_t fd) { return request(kClose, fd); }

int32_t yrn_getsockname(int32_t fd, void* address, int32_t* length) {
  return request(kGetsockname, fd, address, length);
}

int32_t yrn_getpeername(int32_t fd, void* address, int32_t* length) {
  return request(kGetpeername, fd, address, length);
}

int32_t yrn_recv(int32_t fd, void* buffer, int32_t length, int32_t flags) {
  const int32_t result = request(kRecv, fd, buffer, length, flags);
  Diagnose_API_AddSocketBytes(result, Flow::kReceived);
  return result;
}

int32_t yrn_send(int32_t fd, const void* buffer, int32_t length, int32_t flags) {
  const int32_t result = request_in_tunnel(kSend, fd, buffer, length, flags);
  Diagnose_API_AddSocketBytes(result, Flow::kSent);
  return result;
}

int32_t yrn_recvfrom(int32_t fd, void* buffer, int32_t length, int32_t flags, void* address,
                     int32_t* address_length) {
  const int32_t result = request(kRecvfrom, fd, buffer, length, flags, address, address_length);
  // The length is read only after the call has returned, and a caller who wants no address may
  // pass null for it.
  if (address_length) {
    time_rtp(Diagnose_API_RecordEndTimeOfRecvRTP, buffer, result, address, *address_length);
  }
  Diagnose_API_CountDatagram(Flow::kReceived, result);
  return result;
}

int32_t yrn_sendto(int32_t fd, const void* buffer, int32_t length, int32_t flags,
                   const void* address, int32_t address_length) {
  // This test comes before the timing, so a datagram refused for an offline tunnel is neither
  // timed nor counted. The start time is recorded before the request is queued.
  if (tunnel_offline()) return kEPerm;
  time_rtp(Diagnose_API_RecordInitSendTimeOfRTP, buffer, length, address, address_length);
  const int32_t result = request(kSendto, fd, buffer, length, flags, address, address_length);
  Diagnose_API_CountDatagram(Flow::kSent, result);
  return result;
}

int32_t yrn_select(int32_t width, VsockFdSet* read, VsockFdSet* write, VsockFdSet* except,
                   const YRN_TimeVal* timeout) {
  const int32_t result = request_in_tunnel(kSelect, width, read, write, except, timeout);
  ++select_counter(result);
  return result;
}

int32_t yrn_setsockopt(int32_t fd, int32_t level, int32_t option, const void* value,
                       int32_t length) {
  // Refused at every level, before the tunnel is looked at.
  if (option == kRefusedOption) return kEPerm;
  return request_in_tunnel(kSetsockopt, fd, level, option, value, length);
}

int32_t yrn_getsockopt(int32_t fd, int32_t level, int32_t option, void* value, int32_t* length) {
  return request(kGetsockopt, fd, level, option, value, length);
}

int32_t yrn_ioctl(int32_t fd, uint32_t command, void* argument) {
  return request_in_tunnel(kIoctl, fd, command, argument);
}
