/* Tunnel sockets: BSD-shaped calls whose traffic runs through the tunnel.
 *
 * The sockets live in the library's own TCP/IP stack. Their descriptors, 1 to 3071, mean nothing to
 * the host, and the host's constants and records mean nothing here: use the ones below.
 *
 * Any thread may make these calls, but not from one of the library's callbacks. A call returns a
 * negative error number on failure; errno plays no part. Besides those that it names:
 *
 *   YRN_EPERM       the environment is not ready; or the tunnel is offline, for yrn_connect,
 *                   yrn_send, yrn_sendto, yrn_select, yrn_ioctl and yrn_setsockopt
 *   YRN_EOPNOTSUPP  the tunnel is offline or has begun to end (a destroy, a kick, a refused
 *                   resume), for the other calls but yrn_close; or it began to end while the call
 *                   was blocked
 *   YRN_ENOTSOCK    the descriptor is not open; or it was closed, by yrn_close or YRN_API_CleanEnv,
 *                   while the call was blocked on it
 *   YRN_EINTR       YRN_API_CleanEnv ended a yrn_select, or a call that was waiting its turn
 *   YRN_ENOMEM      10240 calls are waiting their turn, or memory is short
 *
 * A new socket is blocking. Sockets ride out a broken and resumed connection to the gateway, and
 * stay open, until they are closed, when the tunnel ends.
 */

#ifndef YRN_SOCKET_H
#define YRN_SOCKET_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Error numbers ---- */

enum {
  YRN_EPERM = -1,
  YRN_EINTR = -4,
  YRN_EBADF = -9,
  YRN_ENOMEM = -12,
  YRN_EACCES = -13,
  YRN_EEXIST = -17,
  YRN_ENODEV = -19,
  YRN_EINVAL = -22,
  YRN_EMFILE = -24,
  YRN_EPIPE = -32,
  YRN_EWOULDBLOCK = -35,
  YRN_EINPROGRESS = -36,
  YRN_EALREADY = -37,
  YRN_ENOTSOCK = -38,
  YRN_EDESTADDRREQ = -39,
  YRN_EMSGSIZE = -40,
  YRN_EPROTOTYPE = -41,
  YRN_ENOPROTOOPT = -42,
  YRN_EPROTONOSUPPORT = -43,
  YRN_EOPNOTSUPP = -45,
  YRN_EAFNOSUPPORT = -47,
  YRN_EADDRINUSE = -48,
  YRN_EADDRNOTAVAIL = -49,
  YRN_ENETDOWN = -50,
  YRN_ENETUNREACH = -51,
  YRN_ECONNABORTED = -53,
  YRN_ECONNRESET = -54,
  YRN_ENOBUFS = -55,
  YRN_EISCONN = -57,
  YRN_ENOTCONN = -58,
  YRN_ESHUTDOWN = -59,
  YRN_ETIMEDOUT = -61,
  YRN_ECONNREFUSED = -62,
  YRN_EHOSTDOWN = -65,
  YRN_EHOSTUNREACH = -66,
  YRN_ECANTTCB = -107,  /* no socket is open at all */
  YRN_EBLOCKING = -111, /* yrn_select was given nothing to wait for */
  YRN_EVOIDINPCB = -121 /* the socket's connection is gone */
};

/* A constant text for an error number, with a blank at either end; NULL for a number that has
 * none, 0 among them. Works at any time. */
const char* yrn_strerror(int32_t code);

/* ---- Connections ---- */

enum { YRN_AF_INET = 2 };
enum { YRN_SOCK_STREAM = 1, YRN_SOCK_DGRAM = 2, YRN_SOCK_RAW = 3 };
enum { YRN_IPPROTO_IP = 0, YRN_IPPROTO_ICMP = 1, YRN_IPPROTO_TCP = 6, YRN_IPPROTO_UDP = 17 };

/* Every address is one of these, and its length is 16. The library ignores the first two bytes of
 * an address that it is given, so the host's sockaddr_in will do there too. */
typedef struct YRN_SockAddrIn {
  uint8_t sin_len;
  uint8_t sin_family;
  uint16_t sin_port; /* in network byte order */
  uint32_t sin_addr; /* in network byte order */
  uint8_t sin_zero[8];
} YRN_SockAddrIn;

/* Returns the lowest free descriptor, or YRN_EMFILE. Protocol 0 is the type's usual one. */
int32_t yrn_socket(int32_t family, int32_t type, int32_t protocol);

/* Returns 0, YRN_EADDRINUSE, YRN_EADDRNOTAVAIL, or YRN_EINVAL, also for a bad descriptor. */
int32_t yrn_bind(int32_t fd, const void* address, int32_t length);

/* Blocks until the peer has answered: 0, YRN_ECONNREFUSED, or YRN_ETIMEDOUT after 75 seconds.
 * YRN_ENOBUFS at once while the library's memory is short, even after connections that were
 * closed but not yet finished have given way: try again later.
 *
 * A non-blocking socket returns YRN_EINPROGRESS and turns writable when the outcome is known. Read
 * YRN_SO_ERROR then, or call again: YRN_EALREADY until then, the error or 0 once, and YRN_EISCONN
 * from then on. */
int32_t yrn_connect(int32_t fd, const void* address, int32_t length);

enum { YRN_SHUT_RD = 0, YRN_SHUT_WR = 1, YRN_SHUT_RDWR = 2 };

/* Closes one direction or both; YRN_EPERM for any other `how`. Calls that are blocked on it return
 * YRN_ESHUTDOWN. So do later ones, except that yrn_recv and yrn_send return YRN_EPERM. */
int32_t yrn_shutdown(int32_t fd, int32_t how);

/* Frees the descriptor at once; data that were sent still go out, unless the peer acknowledges
 * nothing of them for two minutes, or the library's memory runs short. Works without a tunnel. */
int32_t yrn_close(int32_t fd);

/* The socket's own address and its peer's (else YRN_ENOTCONN). `*length` gives the room and
 * receives the bytes written. A bad descriptor gives YRN_EINVAL. */
int32_t yrn_getsockname(int32_t fd, void* address, int32_t* length);
int32_t yrn_getpeername(int32_t fd, void* address, int32_t* length);

/* ---- Data ----
 *
 * Each call blocks until it can move something and returns the bytes moved, which may be fewer
 * than asked for, also for a send. It returns YRN_ETIMEDOUT when the socket's time-out passes
 * first, and YRN_EWOULDBLOCK in place of blocking when the socket is or becomes non-blocking. */

enum {
  YRN_MSG_OOB = 0x1,
  YRN_MSG_PEEK = 0x2,
  YRN_MSG_WAITALL = 0x40, /* accepted, but a receive still returns the bytes that it has */
  YRN_MSG_DONTWAIT = 0x80
};

/* A receive returns 0 at the end of a stream, and drops what does not fit of a datagram.
 *
 * A send on a stream takes what its send buffer has room for, within the room that the library
 * keeps for the bytes that all streams have taken and their peers have not yet acknowledged, of
 * sockets open and closed alike: 40 per cent of the memory size, 4.8 MB by default. Near that bound
 * each socket may hold about its share of it, and always at least 4 KB. Where there is no room, a
 * blocking send waits until acknowledgements make some, and a non-blocking one returns
 * YRN_EWOULDBLOCK; yrn_select tells of the room as it comes. What a send took goes out, also after
 * yrn_close, unless the library's memory runs short or the peer acknowledges nothing for two
 * minutes.
 *
 * A send of a datagram (a UDP or raw socket) returns YRN_ENOBUFS, and sends nothing, when what
 * waits to go to the gateway has reached its bound (a 24th of the memory size, 512 KB by default)
 * or the library's memory is short. It does so at once, blocking or not; try again a little later.
 * A stream's data wait in its send buffer meanwhile, and go once there is room. */
int32_t yrn_recv(int32_t fd, void* buffer, int32_t length, int32_t flags);
int32_t yrn_send(int32_t fd, const void* buffer, int32_t length, int32_t flags);

/* The same with the other side's address, which may be NULL. */
int32_t yrn_recvfrom(int32_t fd, void* buffer, int32_t length, int32_t flags, void* address,
                     int32_t* address_length);
int32_t yrn_sendto(int32_t fd, const void* buffer, int32_t length, int32_t flags,
                   const void* address, int32_t address_length);

/* ---- Readiness ---- */

/* Not the host's timeval, which is twice the size. YRN_NO_LIMIT seconds never pass. */
typedef struct YRN_TimeVal {
  int32_t tv_sec;
  int32_t tv_usec;
} YRN_TimeVal;

enum { YRN_NO_LIMIT = 0x7FFFFFFF };

enum { YRN_FD_WORDS = 97, YRN_FD_SETSIZE = YRN_FD_WORDS * 32 };

/* A set of descriptors, 32 to a word, the first of each word in its top bit. */
typedef struct VsockFdSet {
  uint32_t bits[YRN_FD_WORDS];
  int32_t width; /* the highest member plus one, or -1; kept by the helpers, not by yrn_select */
} VsockFdSet;

/* The helpers ignore a number that cannot be a descriptor. */
static inline void YRN_FD_ZERO(VsockFdSet* set) {
  for (int32_t word = 0; word < YRN_FD_WORDS; ++word) set->bits[word] = 0;
  set->width = -1;
}

static inline int YRN_FD_ISSET(int32_t fd, const VsockFdSet* set) {
  return fd > 0 && fd < YRN_FD_SETSIZE && (set->bits[fd / 32] & (0x80000000U >> (fd % 32))) != 0;
}

static inline void YRN_FD_SET(int32_t fd, VsockFdSet* set) {
  if (fd <= 0 || fd >= YRN_FD_SETSIZE) return;
  set->bits[fd / 32] |= 0x80000000U >> (fd % 32);
  if (fd >= set->width) set->width = fd + 1;
}

static inline void YRN_FD_CLR(int32_t fd, VsockFdSet* set) {
  if (fd <= 0 || fd >= YRN_FD_SETSIZE) return;
  set->bits[fd / 32] &= ~(0x80000000U >> (fd % 32));
  if (fd + 1 != set->width) return;
  while (fd > 0 && !YRN_FD_ISSET(fd, set)) --fd;
  set->width = fd > 0 ? fd + 1 : -1;
}

/* Blocks until a member of one of the sets, each of which may be NULL, is ready, and leaves only
 * the ready ones in them. `width`, 1 to 3072, is above the highest member. A NULL time-out waits
 * without limit and {0, 0} only looks.
 *
 * Returns 1, however many are ready; 0 when the time ran out; YRN_EINVAL for a bad width; YRN_EBADF
 * when a member is not open; YRN_ECANTTCB when no socket is; YRN_EBLOCKING for empty sets. */
int32_t yrn_select(int32_t width, VsockFdSet* read, VsockFdSet* write, VsockFdSet* except,
                   const YRN_TimeVal* timeout);

/* ---- Options ---- */

enum { YRN_SOL_SOCKET = 0xFFFF };

/* The value is an int32_t unless another type is named. */
enum {
  YRN_SO_KEEPALIVE = 0x8,
  YRN_SO_BROADCAST = 0x20,
  YRN_SO_LINGER = 0x80, /* YRN_Linger */
  YRN_SO_OOBINLINE = 0x100,
  YRN_SO_REUSEPORT = 0x200,
  YRN_SO_SNDBUF = 0x1001,
  YRN_SO_RCVBUF = 0x1002,
  YRN_SO_SNDLOWAT = 0x1003,
  YRN_SO_RCVLOWAT = 0x1004,
  YRN_SO_SNDTIMEO = 0x1005, /* YRN_TimeVal; no limit at first, and {0, 0} expires at once */
  YRN_SO_RCVTIMEO = 0x1006, /* YRN_TimeVal; no limit at first, which {0, 0} restores */
  YRN_SO_ERROR = 0x1007,    /* read only, and reading clears it */
  YRN_SO_TYPE = 0x1008      /* read only */
};

/* Options of the levels YRN_IPPROTO_IP and YRN_IPPROTO_TCP. */
enum { YRN_IP_TOS = 18 };
enum { YRN_TCP_NODELAY = 1, YRN_TCP_MAXSEG = 2 };

typedef struct YRN_Linger {
  int32_t l_onoff;
  int32_t l_linger; /* seconds */
} YRN_Linger;

/* Both return 0, YRN_EINVAL or YRN_ENOPROTOOPT, and YRN_ENODEV for a time-out of the wrong size.
 * Option number 4 cannot be set at any level: YRN_EPERM. */
int32_t yrn_setsockopt(int32_t fd, int32_t level, int32_t option, const void* value,
                       int32_t length);
int32_t yrn_getsockopt(int32_t fd, int32_t level, int32_t option, void* value, int32_t* length);

/* The argument of each points to an int32_t. */
#define YRN_FIONBIO 0x8004667EU  /* not 0 makes the socket non-blocking, 0 blocking */
#define YRN_FIONREAD 0x4004667FU /* receives the number of bytes that wait to be read */

/* Returns 0 or YRN_EINVAL. The host's FIONBIO is another number: it returns 0 and does nothing. */
int32_t yrn_ioctl(int32_t fd, uint32_t command, void* argument);

/* ---- TLS ---- */

struct ssl_st;

/* OpenSSL's SSL_set_fd for a tunnel socket, blocking or not: 1, or 0 on failure. Freeing the SSL
 * object leaves the socket open. */
int SSL_yrn_set_fd(struct ssl_st* ssl, int fd);

#ifdef __cplusplus
}
#endif

#endif /* YRN_SOCKET_H */
