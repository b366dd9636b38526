/*
 * Carries out the ioctl and fcntl calls on a task's descriptors. A call takes the global section,
 * finds the table entry and goes through the entry's operations; SOO_Ioctl then handles the
 * commands that concern the socket itself. What it does not know is sorted by the group letter
 * inside the command: to a module, to the socket's protocol, or to an empty success. Settings live
 * partly in the entry's file flags and partly in the socket's state, and the helpers here keep the
 * two in step.
 */
#include "net/socket/ioctl.h"

#include "net/ip/domain.h"
#include "net/socket/async.h"
#include "net/socket/calls.h"

namespace yrn {
namespace {

constexpr uint32_t kFirstModule = 1;
constexpr uint32_t kUdpModule = 10;
constexpr uint32_t kTcpModule = 11;
constexpr uint32_t kRetiredModule = 13;
constexpr uint32_t kLastModule = 18;

char group_of(uint32_t command) { return static_cast<char>(command >> 8); }
// For group 'm' these 13 bits hold a module number instead of a length. Command 0x200A6D0B has
// 0x6D, 'm', as its group and 0x00A here, so it goes to module 10, UDP.
uint32_t length_field_of(uint32_t command) { return (command >> 16) & 0x1FFF; }

int32_t answer(void* argument, uint32_t word) {
  if (!argument) return kEInval;
  store(argument, word);
  return 0;
}

int32_t control_request(SOCKET_S& socket, uint32_t command, void* argument) {
  return protocol_request(socket, {.code = Pru::kControl, .value = command, .argument = argument});
}

// A module command has no socket, so a temporary one that carries just the protocol is passed
// along. It is gone when the call returns, so no handler may keep a reference to it.
int32_t control_protocol(int16_t type, uint32_t command, void* argument) {
  SOCKET_S unattached{.so_pstProto = PF_FindType(kAfInet, type)};
  return unattached.so_pstProto ? control_request(unattached, command, argument) : kENoProto;
}

// The mode is kept twice, in the entry and in the socket, and both must change together. Any
// nonzero word turns it on.
int32_t set_non_blocking(DescriptorEntry& entry, const void* argument) {
  if (!argument) return kEInval;
  const bool on = load<uint32_t>(argument) != 0;
  assign_bits(entry.ucFileFlags, kFileNonBlocking, on);
  assign_bits(entry.pstSocket->so_ulState, SS_NBIO, on);
  return 0;
}

// A null argument switches the option off but leaves the stored interface and address in place.
int32_t set_send_interface(SOCKET_S& socket, const void* argument) {
  assign_bits(socket.so_ulOptions, kSoSendDataIf, argument != nullptr);
  if (argument) {
    const auto value = load<SockInterfaceAddress>(argument);
    socket.so_ulSendIfIndex = value.if_index;
    socket.so_ulSendIfSrcAddr = value.address;
  }
  return 0;
}

int32_t register_callback(SOCKET_S& socket, const void* argument) {
  if (argument) {
    const auto callback = load<SockCallbackRegistration>(argument);
    // A callback may come without a buffer, but a buffer needs a size. The check precedes the
    // store, so a refused registration leaves the earlier one in force.
    if (!callback.function || (callback.buffer && callback.buffer_size == 0)) return kEInval;
    socket.so_stCallback = callback;
  }
  assign_bits(socket.so_ulState, SS_RECALL, argument != nullptr);
  return 0;
}

void switch_async(SOCKET_S& socket, bool on) {
  assign_bits(socket.so_ulState, SS_ASYNC, on);
  assign_bits(socket.so_stRcv.sb_usFlags, SB_ASYNC, on);
  assign_bits(socket.so_stSnd.sb_usFlags, SB_ASYNC, on);
}

int32_t register_async(SOCKET_S& socket, const void* argument) {
  if (!argument) {
    // The queue, user and task are kept, which lets set_file_flags switch the messages on again
    // with the last registration.
    switch_async(socket, false);
    return 0;
  }
  const auto registration = load<SockAsyncRegistration>(argument);
  if (registration.queue == 0) return kENoFioAsync;
  socket.so_ulAsynQueue = registration.queue;
  socket.so_ulAsynUser = registration.user;
  socket.so_ulAsynTask = registration.task;
  switch_async(socket, true);
  // Data that came before the registration is announced now; otherwise the task might wait for a
  // message about bytes that are already there.
  if (socket.so_stRcv.sb_ulCc > 0) AsynWakeUp(socket, ASYN_READ);
  post_owed_write(socket);
  return 0;
}

// The socket may be null: groups 'i', 'r' and 'm' do not need one, and for any other group the
// answer is then kEInval.
int32_t dispatch_by_group(SOCKET_S* socket, uint32_t command, void* argument) {
  switch (group_of(command)) {
    case 'i':  // interfaces and routes are not configured this way
    case 'r':
      return 0;
    case 'm':
      return MG_IoCtl(command, argument);
    default:
      return socket ? control_request(*socket, command, argument) : kEInval;
  }
}

int32_t ioctl_without_descriptor(uint32_t command, void* argument) {
  switch (command) {
    case kFioNbio:
      return kECantTcb;
    case kFioAsync:
    case kFioBackCall:
      return kENoFioAsync;
    case kFioGetOwn:
      return kENoGetOwn;
    case kFioSetOwn:
      return kENoSetOwn;
    default:
      return SOO_Ioctl(nullptr, command, argument);
  }
}

// Goes back through SOCK_Ioctl with the descriptor, so that the socket's registered descriptor is
// set before any message is posted. Only the non-blocking and async bits of the flags are looked
// at.
int32_t set_file_flags(int32_t fd, DescriptorEntry& entry, uint32_t flags) {
  const SOCKET_S& socket = *entry.pstSocket;
  uint32_t non_blocking = flags & kFileNonBlocking;
  SockAsyncRegistration last{socket.so_ulAsynQueue, socket.so_ulAsynUser, socket.so_ulAsynTask};
  const bool async = (flags & kFileAsync) != 0;
  // Fails with kENoFioAsync when async is asked for and the stored queue is 0. Returning here
  // leaves the file flags and the non-blocking mode untouched.
  if (const int32_t error = SOCK_Ioctl(fd, kFioAsync, async ? &last : nullptr)) return error;
  // The async command changes only the socket, so the entry's flag is set here; the non-blocking
  // command below sets its own.
  assign_bits(entry.ucFileFlags, kFileAsync, async);
  return SOCK_Ioctl(fd, kFioNbio, &non_blocking);
}

}  // namespace

int32_t SOO_Ioctl(DescriptorEntry* entry, uint32_t command, void* argument) {
  if (!entry) return dispatch_by_group(nullptr, command, argument);
  SOCKET_S& socket = *entry->pstSocket;
  switch (command) {
    case kFioNbio:
      return set_non_blocking(*entry, argument);
    case kFioSendDataIf:
      return set_send_interface(socket, argument);
    case kFioBackCall:
      return register_callback(socket, argument);
    case kFioAsync:
      return register_async(socket, argument);
    case kFioNSpace:
      return answer(argument, SB_Space(socket.so_stSnd));
    case kFioNRead:
      return answer(argument, socket.so_stRcv.sb_ulCc);
    case kSiocAtMark:
      return answer(argument, socket.in_state(SS_RCVATMARK) ? 1 : 0);
    case kFioGetOwn:
      return answer(argument, socket.so_ulOwnerTask);
    case kFioSetOwn:
      return kENoSetOwn;
    default:
      return dispatch_by_group(&socket, command, argument);
  }
}

int32_t MG_IoCtl(uint32_t command, void* argument) {
  const uint32_t module = length_field_of(command);
  if (module < kFirstModule || module > kLastModule || module == kRetiredModule) return kENoMg;
  if (module == kUdpModule) return control_protocol(kSockDgram, command, argument);
  if (module == kTcpModule) return control_protocol(kSockStream, command, argument);
  // The remaining modules from 1 to 18, without 13, accept the command and do nothing.
  return 0;
}

int32_t SOCK_Ioctl(int32_t fd, uint32_t command, void* argument) {
  const GlobalSection section;
  // Descriptors count from 1, which leaves 0 free to mean that none was given.
  if (fd == 0) return ioctl_without_descriptor(command, argument);
  SOCK_TCB_S* table = SOCK_FindTaskTable(socket_caller());
  if (!table) return kECantTcb;
  // Must come before entry(), which indexes the table without checking the range.
  if (!table->in_use(fd)) return kEBadF;

  DescriptorEntry& entry = table->entry(fd);
  // First, because the registration may post a message at once.
  if (command == kFioAsync || command == kFioBackCall) {
    entry.pstSocket->register_descriptor(*table, fd);
  }
  return entry.pstOps->ioctl(&entry, command, argument);
}

int32_t SOCK_Fcntl(int32_t fd, int32_t command, uint32_t& argument) {
  const GlobalSection section;
  DescriptorEntry* entry = nullptr;
  // Stricter than SOCK_Ioctl: a connection still waiting to be accepted is in use, but its file
  // flags are 0, so it is refused here.
  if (const int32_t error = find_open_entry(fd, kFileReadable | kFileWritable, entry)) return error;
  switch (command) {
    case kFcntlGetFlags:
      return answer(&argument, entry->ucFileFlags);
    case kFcntlSetFlags:
      return set_file_flags(fd, *entry, argument);
    case kFcntlGetOwner:
      return answer(&argument, entry->pstSocket->so_ulOwnerTask);
    default:
      return kEInval;
  }
}

}  // namespace yrn
