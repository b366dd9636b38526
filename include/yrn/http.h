/* HTTP and HTTPS requests through the tunnel, by handles.
 *
 *   yrn_http_init
 *   yrn_http_createhandle
 *   for each request:
 *     yrn_http_setrequestline, then yrn_http_addheadcontent and yrn_http_setbody as needed
 *     yrn_http_reqsynsend and yrn_http_releasesynrsp, or yrn_http_reqasynsend
 *   yrn_http_closehandle
 *   yrn_http_cleanup
 *
 * Only sending needs the tunnel to be online (see tunnel.h). Host names are resolved by the
 * gateway. Requests are HTTP/1.1; a handle keeps its connections open for the next request.
 * Redirects are handed to the caller, not followed. Connecting has a time limit, but waiting for
 * the answer has none.
 *
 * Any thread may make any call, and only yrn_http_reqsynsend waits for the network. A handle serves
 * one request at a time. Every text and body is copied during the call that takes it.
 */

#ifndef YRN_HTTP_H
#define YRN_HTTP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The results. Every call that takes a handle can give NOT_INITIALIZED, BAD_HANDLE and (closing
 * aside) HANDLE_NOT_READY; every call that takes a pointer can give BAD_PARAMETER. */
enum {
  YRN_HTTP_OK = 0,
  YRN_HTTP_CLEANING_UP = 1,      /* requests from before yrn_http_cleanup are still running */
  YRN_HTTP_NOT_INITIALIZED = 2,  /* before yrn_http_init, or after yrn_http_cleanup */
  YRN_HTTP_BAD_PARAMETER = 3,    /* a NULL pointer, or what the call's description names */
  YRN_HTTP_BAD_HANDLE = 4,       /* not below YRN_HTTP_MAX_HANDLES */
  YRN_HTTP_HANDLE_NOT_READY = 5, /* closed, or its request is still running */
  YRN_HTTP_CANNOT_SEND = 6,      /* another thread closed the handle or sent on it just now */
  YRN_HTTP_NO_MEMORY = 7,
  YRN_HTTP_NO_FREE_HANDLE = 8,
  YRN_HTTP_BAD_TLS_MODE = 9,
  YRN_HTTP_BAD_URL = 10,
  YRN_HTTP_NO_HEADER_TYPE = 11,
  YRN_HTTP_HANDLE_CLOSED = 15, /* another thread closed the handle during the call */
  YRN_HTTP_NO_THREAD = 19,
  /* Plus libcurl's code n, whose text is yrn_http_strerror(n). Among them: 103 malformed URL or no
   * request line, 106 unknown host, 107 cannot connect, 123 stopped by yrn_http_cleanup or by a
   * body too large to hold, 128 time-out, 135 TLS handshake failed, 160 server not trusted. */
  YRN_HTTP_ENGINE_ERROR = 100,
  YRN_HTTP_NO_ENGINE_HANDLE = 201, /* these two: libcurl is out of memory */
  YRN_HTTP_ENGINE_REFUSED = 202
};

enum { YRN_HTTP_MAX_HANDLES = 16, HTTP_MAX_HOST_PORT = 65535 };

/* The mode alone decides between http and https: on a handle of mode 0, a URL that begins with
 * "https://" is sent IN THE CLEAR. In modes 1 and 3 anyone on the path can pose as the server.
 * A negative mode means https with libcurl's own checks, against the system's CAs. */
enum {
  YRN_HTTP_TLS_OFF = 0,
  YRN_HTTP_TLS_UNVERIFIED = 1,
  YRN_HTTP_TLS_VERIFY_SERVER = 2, /* against the CA file, and no other CA */
  YRN_HTTP_TLS_CLIENT_CERT = 3,   /* shows the client certificate; the server is not verified */
  YRN_HTTP_TLS_MUTUAL = 4         /* both */
};

typedef struct HTTP_HANDLE_CONFIG_S {
  const char* pcHostIp; /* name or address for URLs that have no host; NULL or "" for none */
  uint32_t hostPort;    /* 1 to 65535 when there is a host */
  int32_t enTlsMode;
  const char* pcCaCertPath;     /* modes 2 to 4: a PEM file */
  const char* pcClientCertPath; /* modes 3 and 4, like the next four */
  const char* pcClientCertType; /* "PEM", "DER" or "P12" */
  const char* pcClientKeyPath;
  const char* pcClientKeyType; /* "PEM" or "DER" */
  const char* pcKeyPassword;   /* may be NULL */
  uint32_t ulVerifyServerMode; /* modes 2 and 4: the server's name is checked only if this is 1 */
} HTTP_HANDLE_CONFIG_S;

typedef struct HTTP_REQUEST_LINE_S {
  const char* pcMethod;
  const char* pcUrl;
} HTTP_REQUEST_LINE_S;

typedef struct HTTP_BODY_S {
  const char* pcbody; /* any bytes */
  uint32_t ulBodyLen;
} HTTP_BODY_S;

typedef struct HTTP_HEAD_NODE_S {
  char* pcHeadType;  /* without trailing blanks */
  char* pcHeadValue; /* without leading blanks and the line end */
  struct HTTP_HEAD_NODE_S* pstNext;
} HTTP_HEAD_NODE_S;

typedef struct HTTP_RSP_S {
  uint32_t ulStatusCode;
  HTTP_HEAD_NODE_S* pstHeadList; /* in order of arrival, those of interim responses included */
  char* pcBody;       /* decompressed and followed by a 0 byte; NULL when there is none */
  uint32_t ulBodyLen; /* without that byte */
} HTTP_RSP_S;

/* Reports the end of an asynchronous request, in that request's own thread. `result` is 0, or
 * YRN_HTTP_ENGINE_ERROR plus a code with an empty response. The response is valid only during the
 * call. The return value is ignored.
 *
 * The function may use other handles and may close its own, which is not ready for a new request
 * until it has returned. Meanwhile the HTTP calls and transfers of all other threads wait: keep it
 * short, and do not wait in it for one of them. */
typedef uint32_t (*HTTP_RSP_NOTIFY_FUNC)(uint32_t handle, uint32_t result, HTTP_RSP_S* response);

/* Starts the HTTP client. Gives 0, also if it runs already; CLEANING_UP, NO_MEMORY or an engine
 * error. It can be started again after yrn_http_cleanup. */
uint32_t yrn_http_init(void);

/* Closes every handle and ends the HTTP client. Always gives 0, and does not wait: a request that
 * is running stops when it next receives something, without a notify call. */
uint32_t yrn_http_cleanup(void);

/* Takes the lowest free handle, and writes it to `*handle` on success only. Gives BAD_TLS_MODE
 * above 4; BAD_PARAMETER for a bad port, or when a file or type that the mode needs is missing;
 * NO_FREE_HANDLE, NO_MEMORY, NO_ENGINE_HANDLE or ENGINE_REFUSED. */
uint32_t yrn_http_createhandle(const HTTP_HANDLE_CONFIG_S* config, uint32_t* handle);

/* Closes the handle and its connections. Gives 0, also if it was closed already. A running request
 * is not stopped: the handle stays taken until it ends, and its outcome is dropped. */
uint32_t yrn_http_closehandle(uint32_t handle);

/* Sets the method and the URL of the next request. The URL is "/path?query" for the handle's host,
 * or "[scheme://]host[:port]/path?query", whose scheme is ignored. Gives BAD_URL when there is no
 * path or no host; BAD_PARAMETER for a line end in the method; NO_MEMORY or an engine error. */
uint32_t yrn_http_setrequestline(uint32_t handle, const HTTP_REQUEST_LINE_S* line);

/* Adds a header to the next request, after those added before. Gives NO_HEADER_TYPE for a NULL
 * type; BAD_PARAMETER for a line end in either text; NO_MEMORY or ENGINE_REFUSED. */
uint32_t yrn_http_addheadcontent(uint32_t handle, const char* type, const char* value);

/* Sets the body of the next request. A length of 0 changes nothing. Without a Content-Type header
 * the body is declared a URL-encoded form. May give an engine error. */
uint32_t yrn_http_setbody(uint32_t handle, const HTTP_BODY_S* body);

/* Sends the request and blocks until the whole response has arrived. Gives 0 whatever the status
 * code, and `*response` is then the caller's. Otherwise there is no response, and the result is an
 * engine error, HANDLE_CLOSED or NO_MEMORY. Either way the request line, headers and body are used
 * up. */
uint32_t yrn_http_reqsynsend(uint32_t handle, HTTP_RSP_S** response);

/* Frees a response of yrn_http_reqsynsend. Works at any time, also after every clean-up call. */
uint32_t yrn_http_releasesynrsp(HTTP_RSP_S* response);

/* Sends the request in a thread of its own. After a result of 0, `notify` is called once, unless
 * the handle is closed first. May give CANNOT_SEND, NO_THREAD or an engine error. */
uint32_t yrn_http_reqasynsend(uint32_t handle, HTTP_RSP_NOTIFY_FUNC notify);

#ifdef __cplusplus
}
#endif

#endif
