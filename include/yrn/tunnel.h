/* The tunnel to the gateway: creating, watching and destroying it, and resolving names through it.
 *
 * A process has one tunnel at a time. Every call here needs the environment to be ready (see
 * environment.h), works from any thread, and returns 0 for success and 1 for failure.
 */

#ifndef YRN_TUNNEL_H
#define YRN_TUNNEL_H

#include <stdint.h>
#include <yrn/log.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The tunnel's status. */
enum {
  YRN_TUNNEL_OFFLINE = 0,
  YRN_TUNNEL_ONLINE = 1,
  YRN_TUNNEL_CONNECTING = 2 /* logging in, or resuming after the connection broke */
};

/* Why the tunnel is offline. */
enum {
  YRN_TUNNEL_OK = 0,
  YRN_TUNNEL_ERR_CONNECT = -1,        /* the gateway's name or TCP port cannot be reached */
  YRN_TUNNEL_ERR_PROXY = -2,          /* the proxy cannot be reached, or would not connect */
  YRN_TUNNEL_ERR_PROXY_AUTH = -3,     /* the proxy wanted a login, then refused; an unknown type */
  YRN_TUNNEL_ERR_HANDSHAKE = -4,      /* TLS failed; also a client certificate refused at once */
  YRN_TUNNEL_ERR_PASSWORD = -5,       /* wrong user name or password */
  YRN_TUNNEL_ERR_NO_ADDRESS = -6,     /* the gateway has no address to give */
  YRN_TUNNEL_ERR_USER_LIMIT = -7,     /* the gateway has too many users */
  YRN_TUNNEL_ERR_RESTRICTED = -8,     /* the user may not log in from this address */
  YRN_TUNNEL_ERR_DISABLED = -9,       /* destroyed, never created, or disabled at the gateway */
  YRN_TUNNEL_ERR_INVALID_USER = -10,  /* the gateway does not know the session or its address */
  YRN_TUNNEL_ERR_KICKED = -11,        /* the gateway closed the tunnel */
  YRN_TUNNEL_ERR_UDP_DETECT = -12,    /* neither UDP nor the fallback to TLS worked */
  YRN_TUNNEL_ERR_GATEWAY_CERT = -13,  /* the gateway's certificate was not verified */
  YRN_TUNNEL_ERR_CLIENT_CERT = -14,   /* a client certificate refused in a renegotiation */
  YRN_TUNNEL_ERR_USER_LOCKED = -15,   /* the account is locked */
  YRN_TUNNEL_ERR_AUTH_ID = -16,       /* wrong authentication ID; a callback gets -100 */
  YRN_TUNNEL_ERR_GATEWAY_FAULT = -99, /* the gateway failed */
  YRN_TUNNEL_ERR_SYSTEM = -100 /* the library failed, or the gateway's answer made no sense */
};

/* TunnelRegisterInfo.tunnel_mode */
enum {
  YRN_TUNNEL_MODE_TLS = 1, /* everything travels in the TLS connection */
  YRN_TUNNEL_MODE_UDP = 3  /* datagrams travel over UDP if a test at login or resume gets through */
};

/* TunnelProxyInfo.type */
enum {
  YRN_PROXY_NONE = 0,
  YRN_PROXY_HTTP = 1, /* CONNECT, which has 20 seconds for all its answers; it carries no UDP */
  YRN_PROXY_SOCKS5 = 2,
  YRN_PROXY_AUTO = 3 /* SOCKS5 first, for up to 30 seconds, then HTTP */
};

/* TunnelRegisterInfo.mode_flag. Any other value logs in with neither of the two names. */
enum {
  YRN_LOGIN_SDK = 0,   /* needs device_id and app_name */
  YRN_LOGIN_DEVICE = 1 /* sends alt_device_id, and does NOT verify the gateway's certificate */
};

/* The events of the extended status callback. */
enum {
  YRN_EVENT_STATUS = 0,
  YRN_EVENT_WRONG_PASSWORD = 1 /* `remaining` points to the attempts left before a lock-out */
};

typedef struct TunnelStatusNotifyInfo {
  uint32_t status;
  int32_t error;
} TunnelStatusNotifyInfo;

/* Reports a change of status; `error` is 0 unless the tunnel is offline. Every accepted creation
 * ends in exactly one offline report (or in YRN_API_CleanEnv), and its reports come in order.
 *
 * The callback runs in one of the library's threads or inside YRN_API_DestroyTunnel, with no lock
 * held. It may create or destroy a tunnel. It must not wait for traffic or for a later report:
 * its thread may be the one that carries them.
 */
typedef void (*TunnelStatusCallback)(uint32_t status, int32_t error);

/* The same after YRN_API_CreateTunnelEx. `remaining` is NULL with YRN_EVENT_STATUS. Both pointers
 * are valid during the call only.
 */
typedef void (*TunnelStatusCallbackEx)(uint32_t event, TunnelStatusNotifyInfo* info,
                                       uint8_t* remaining);

typedef struct TunnelProxyInfo {
  char url[128]; /* host name or dotted address */
  uint16_t port;
  uint16_t type; /* YRN_PROXY_* */
  char user_name[256];
  char password[256];
  char domain[128];
} TunnelProxyInfo;

/* What a login needs. Zero it first. A text ends with a NUL or with its field; numbers are in host
 * byte order.
 */
typedef struct TunnelRegisterInfo {
  union {
    TunnelStatusCallback plain;
    TunnelStatusCallbackEx extended;
  } status_callback;           /* may be NULL */
  SdkLogCallback log_callback; /* may be NULL; stays in force until the next creation */
  char server_url[128];        /* the gateway's host name or dotted address */
  uint16_t server_port;
  uint16_t tunnel_mode; /* YRN_TUNNEL_MODE_* */
  char user_name[288];
  char password[32];
  uint32_t apn_id; /* only logged, as is apn_name */
  char apn_name[128];
  char device_id[64];
  TunnelProxyInfo proxy;
  char app_name[32];
  char alt_device_id[64];
  uint32_t mode_flag; /* YRN_LOGIN_* */
} TunnelRegisterInfo;

/* Starts a login and returns at once; the outcome is reported to the status callback. The block is
 * copied. Fails, with no report, when a field is invalid or a tunnel is online or connecting.
 *
 * Once online, the tunnel survives a broken connection: it reports YRN_TUNNEL_CONNECTING and tries
 * until the gateway answers or the tunnel is destroyed.
 */
uint32_t YRN_API_CreateTunnel(const TunnelRegisterInfo* info);

/* The same with status_callback.extended. From this call on every tunnel of the process reports in
 * the extended form, whichever call creates it.
 */
uint32_t YRN_API_CreateTunnelEx(const TunnelRegisterInfo* info);

/* Ends the tunnel, or the login that is under way. Blocks for up to 4 seconds (2 when online) and
 * makes the offline report before it returns, unless another thread has it in hand: that is so
 * while the login is still connecting, and while an earlier report is being made. Fails when the
 * tunnel is offline.
 */
uint32_t YRN_API_DestroyTunnel(void);

/* Gives the status, and the reason when it is offline (else 0). Does not block. */
uint32_t YRN_API_GetTunnelStatus(uint32_t* status, int32_t* error);

/* Gives the tunnel's address and mask in host byte order. Unless the tunnel is online it fails and
 * gives 0xFFFFFFFF and 0. Does not block.
 */
uint32_t YRN_API_GetTunnelIP(uint32_t* address, uint32_t* mask);

/* Adds a gateway for the next creation only, which picks one at random among those added and its
 * own. Fails for an empty host, one of 128 characters or more, port 0, a repeat, or a 33rd.
 */
uint32_t YRN_API_AddServer(const char* host, uint16_t port);

enum { YRN_DNS_MAX_ADDRESSES = 10 };

/* Receives YRN_DNS_MAX_ADDRESSES addresses in host byte order, the unused ones 0; all are 0 when
 * the name is unknown, no answer came within 15 seconds, or the tunnel ended. It runs in one of
 * the library's threads or in the call that ends the tunnel, and must neither block nor call
 * YRN_API_ParseURL.
 */
typedef void (*DnsResultCallback)(const uint32_t* addresses, void* data);

/* Asks the gateway for the addresses of a name of 1 to 512 bytes. After a result of 0 the callback
 * comes exactly once, perhaps before the call returns; asking again for the same name with the
 * same callback and data before then adds no second one. Fails when there is no connection.
 *
 * Until the gateway has shown that it repeats the name in its answers, one request is outstanding
 * at a time, and the call blocks for its turn.
 */
uint32_t YRN_API_ParseURL(const char* name, uint32_t length, DnsResultCallback callback,
                          void* data);

#ifdef __cplusplus
}
#endif

#endif
