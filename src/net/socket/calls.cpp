// The public calls that make sockets and connections, and those that ask about them.

#include "net/socket/calls.h"

#include <algorithm>
#include <optional>

#include "net/ip/domain.h"
#include "net/route/table.h"
#include "net/socket/descriptors.h"
#include "net/socket/information.h"
#include "net/socket/kit.h"
#include "net/socket/options.h"
#include "net/socket/port_blocks.h"
#include "os/global_section.h"

namespace yrn {
namespace {

constexpr int16_t kProtocolIsIs = 7;
constexpr uint8_t kIsIsAddressLength = 32;
constexpr int32_t kLargestOptionValue = 2048;

// The caller's own length and family bytes are not used, so the host's form of address will do.
std::optional<SockAddrIn> callers_address(const void* address, int32_t length) {
  if (!address || length != kSockAddrInLength) return std::nullopt;
  const auto given = load<SockAddrIn>(address);
  return inet_address(given.sin_addr, given.sin_port);
}

bool is_isis(const SOCKET_S& socket) { return socket.so_pstProto->pr_sProtocol == kProtocolIsIs; }

std::optional<SockAddrIn> callers_isis_address(const void* address, int32_t length) {
  if (!address || length != kIsIsAddressLength) return std::nullopt;
  return SockAddrIn{kIsIsAddressLength, kAfIsIs, 0, load<SockAddrIn>(address).sin_addr};
}

bool is_usable_buffer(const void* buffer, const int32_t* length) {
  return buffer && length && *length >= 0;
}

void give_to_caller(ByteView bytes, void* buffer, int32_t& length) {
  length = std::min(length, static_cast<int32_t>(bytes.size()));
  std::memcpy(buffer, bytes.data(), length);
}

int32_t get_name(SOCKET_S& socket, Pru request, void* address, int32_t& length) {
  SockAddrIn name;
  const int32_t error = protocol_request(socket, {.code = request, .name = &name});
  if (error == 0) give_to_caller(bytes_at(&name, sizeof name), address, length);
  return error;
}

int32_t wait_for_incoming(SOCKET_S& listener) {
  if (!listener.has_option(kSoAcceptConn)) return kEInval;
  if (listener.in_state(SS_NBIO) && listener.so_sQLen == 0) return kEWouldBlock;
  if (listener.in_state(SS_BLOCKING)) return kEBlocking;
  listener.so_ulOwnerTask = socket_caller();
  if (listener.in_state(SS_ASYNC) && listener.so_sQLen == 0) return kEInProgress;

  const RaisedBits waiting(listener.so_ulState, SS_CONNECT | SS_BLOCKING);
  while (listener.so_sQLen == 0 && listener.so_sError == 0) {
    if (listener.in_state(SS_CANTRCVMORE)) return kEConnAborted;
    if (const int32_t error = SOCK_WaitConnect(0); error < 0) return error;
  }
  return listener.take_error();
}

// Takes the connection off its listener's queue and returns its descriptor.
int32_t open_incoming(SOCKET_S& socket) {
  SOCK_TCB_S* table = socket.so_pstFdTable;
  auto fd = static_cast<int32_t>(socket.so_ulFd);
  if (!socket.has_registered_descriptor()) {
    fd = SOCK_AllocFd(socket_caller(), table);
    if (fd < 0) return fd;
    if (socket.in_state(SS_ASYNC)) socket.register_descriptor(*table, fd);
  }
  SO_QRemQue(socket, ListenQueue::kCompleted);
  open_entry(table->entry(fd), socket);
  return fd;
}

// An asynchronous socket does not wait: it keeps its flags until the ASYN_CONNECT is posted.
int32_t await_connection(SOCKET_S& socket) {
  if (socket.in_state(SS_NBIO) && !socket.in_state(SS_ASYNC)) return kEInProgress;
  if (socket.in_state(SS_BLOCKING)) return kEBlocking;
  socket.so_ulOwnerTask = socket_caller();
  if (socket.in_state(SS_ASYNC)) {
    socket.so_ulState |= SS_CONNECT | SS_BLOCKING;
    return kEInProgress;
  }

  const RaisedBits waiting(socket.so_ulState, SS_CONNECT | SS_BLOCKING | SS_ISCONNECTING);
  while (socket.in_state(SS_ISCONNECTING) && socket.so_sError == 0) {
    if (const int32_t error = SOCK_WaitConnect(0); error < 0) return error;
  }
  if (socket.so_sError != 0) return socket.take_error();
  return socket.in_state(SS_ISCONNECTED) ? 0 : kEConnRefused;
}

int32_t connect(SOCKET_S& socket, const SockAddrIn& name) {
  // This is how a caller that did not wait learns why its attempt failed.
  if (socket.protocol_has(PR_CONNREQUIRED) && socket.so_sError != 0) return socket.take_error();
  if (socket.in_state(SS_ISCONNECTING)) return socket.in_state(SS_NBIO) ? kEAlready : kEIsConn;

  if (const int32_t error = SO_Connect(socket, name)) {
    socket.so_ulState &= ~SS_ISCONNECTING;
    return error;
  }
  return socket.in_state(SS_ISCONNECTING) ? await_connection(socket) : socket.take_error();
}

int32_t has_state(int32_t fd, uint32_t bit) {
  return with_socket(fd, [&](const SOCKET_S& socket) { return socket.in_state(bit) ? 1 : 0; });
}

}  // namespace

void SOCK_DomInit() {
  const GlobalSection section;
  reset_descriptor_tables();
  host_table().g_lIpHostNum = 0;
  SOCK_InitPortBlocks();
  SOCK_RegInfo();
}

int32_t SOCK_Socket(int32_t family, int32_t type, int32_t protocol) {
  const GlobalSection section;
  SOCK_TCB_S* table = nullptr;
  const int32_t fd = SOCK_AllocFd(socket_caller(), table);
  if (fd < 0) return fd;
  SOCKET_S* socket = nullptr;
  if (const int32_t error = SO_Create(table->ulTaskId, family, socket, type, protocol)) {
    SOCK_FreeFd(*table, fd);
    return error;
  }
  open_entry(table->entry(fd), *socket);
  return fd;
}

int32_t SOCK_Bind(int32_t fd, const void* address, int32_t length) {
  return with_socket(fd, [&](SOCKET_S& socket) {
    const auto name = (is_isis(socket) ? callers_isis_address : callers_address)(address, length);
    return name ? SO_Bind(socket, *name) : kEInval;
  });
}

int32_t SOCK_UnBind(int32_t fd, const void* address, int32_t length) {
  return with_socket(fd, [&](SOCKET_S& socket) {
    if (!is_isis(socket)) return 0;
    const auto name = callers_isis_address(address, length);
    return name ? SO_UnBind(socket, *name) : kEInval;
  });
}

int32_t SOCK_Listen(int32_t fd, int32_t backlog) {
  return with_socket(fd, [&](SOCKET_S& socket) { return SO_Listen(socket, backlog); });
}

int32_t SOCK_Accept(int32_t fd, void* address, int32_t* length) {
  return with_socket(fd, [&](SOCKET_S& listener) {
    if (address && !is_usable_buffer(address, length)) return kEInval;
    if (const int32_t error = wait_for_incoming(listener)) return error;
    SOCKET_S& socket = *listener.so_pstQ;
    const int32_t accepted = open_incoming(socket);
    if (accepted < 0 || !address) return accepted;

    SockAddrIn peer;
    if (const int32_t error = SO_Accept(socket, peer)) return error;
    give_to_caller(bytes_at(&peer, sizeof peer), address, *length);
    return accepted;
  });
}

int32_t SOCK_Connect(int32_t fd, const void* address, int32_t length) {
  return with_socket(fd, [&](SOCKET_S& socket) {
    const auto name = callers_address(address, length);
    return name ? restart_as_interrupt(connect(socket, *name)) : kEInval;
  });
}

int32_t SOCK_Shutdown(int32_t fd, int32_t how) {
  return with_socket(fd, [&](SOCKET_S& socket) { return SO_Shutdown(socket, how); });
}

int32_t SOCK_SetSockOpt(int32_t fd, int32_t level, uint32_t option, const void* value,
                        int32_t length) {
  return with_socket(fd, [&](SOCKET_S& socket) {
    if (length < 0 || length > kLargestOptionValue) return kEInval;
    auto request = SocketOption::to_set(
        level, option, value ? std::optional(bytes_at(value, length)) : std::nullopt);
    return SO_SetOpt(socket, request);
  });
}

int32_t SOCK_GetSockOpt(int32_t fd, int32_t level, uint32_t option, void* value, int32_t* length) {
  return with_socket(fd, [&](SOCKET_S& socket) {
    if (!is_usable_buffer(value, length)) return kEInval;
    auto request = SocketOption::to_get(level, option);
    const int32_t error = SO_GetOpt(socket, request);
    if (error == 0) give_to_caller(request.answer(), value, *length);
    return error;
  });
}

int32_t SOCK_GetSockName(int32_t fd, void* address, int32_t* length) {
  return with_socket(fd, [&](SOCKET_S& socket) {
    if (!is_usable_buffer(address, length)) return kEInval;
    return get_name(socket, Pru::kSockAddr, address, *length);
  });
}

int32_t SOCK_GetPeerName(int32_t fd, void* address, int32_t* length) {
  return with_socket(fd, [&](SOCKET_S& socket) {
    if (!is_usable_buffer(address, length)) return kEInval;
    if (!socket.in_state(SS_ISCONNECTED | SS_ISCONFIRMING)) return kENotConn;
    return get_name(socket, Pru::kPeerAddr, address, *length);
  });
}

int32_t SOCK_GetConnState(int32_t fd) {
  return with_socket(fd, [](const SOCKET_S& socket) {
    if (!socket.in_state(SS_ISCONNECTED)) return kENotConn;
    if (socket.in_state(SS_CANTRCVMORE)) return kConnectionReceiveShut;
    return socket.in_state(SS_CANTSENDMORE) ? kConnectionSendShut : kConnectionOpen;
  });
}

int32_t SOCK_AtMark(int32_t fd) { return has_state(fd, SS_RCVATMARK); }

int32_t SOCK_IsAsync(int32_t fd) {
  return fd < 1 || fd > kMaxDescriptors ? kEInval : has_state(fd, SS_ASYNC);
}

int32_t SOCK_GetRcvIfWord(int32_t fd, uint32_t& word) {
  return with_socket(fd, [&](const SOCKET_S& socket) {
    if (!socket.protocol_has(PR_ADDR)) return kEOpNotSupp;
    word = socket.so_stRcv.sb_ulRcvIfWord;
    return 0;
  });
}

int32_t SOCK_SysCtl(std::span<const int32_t> name, const SysCtlValues& values) {
  return PF_SysCtl(name.empty() ? name : name.subspan(1), values);
}

uint32_t SOCK_GetRouteWord(uint32_t address) {
  const GlobalSection section;
  RT_QUERY_S query{.route = nullptr, .destination = inet_address(address, 0)};
  RT_Lookup(query, false);
  return query.route ? query.route->ulLocalAddress : 0;
}

}  // namespace yrn
