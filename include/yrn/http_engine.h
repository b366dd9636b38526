/* libcurl over the tunnel: easy handles with five more options, and wrappers in libcurl's shape.
 *
 *   CURL* easy = yrn_http_initHandle();
 *   yrn_http_setopt(easy, CURLOPT_MTM, 1L);
 *   yrn_http_setopt(easy, CURLOPT_URL, "http://intranet.corp.test/");
 *   result = yrn_http_perform(easy);
 *   yrn_http_cleanupHandle(easy);
 *
 * The engine is the system's libcurl, and all its calls may be used on these handles. The library
 * stands in for those that must know the five options (curl_easy_init, setopt, perform, getinfo,
 * send, recv, reset, duphandle, cleanup, curl_multi_add_handle and info_read), so link it before
 * libcurl. A program linked with -lcurl first reaches libcurl's own calls: curl_easy_setopt refuses
 * the five with CURLE_UNKNOWN_OPTION, and connections use the host's sockets and DNS. The library
 * then logs one error that says so, "curl_easy_setopt of this program is libcurl's own: it was
 * linked with -lcurl before -lyrnapi, ...", once the environment has started and the log has a
 * directory (YRN_API_SetLogParam) or a callback, whichever comes last; yrn_global_init and
 * yrn_http_setopt with one of the five check too. With CMake, name yrn::yrnapi before
 * CURL::libcurl in target_link_libraries, or leave CURL::libcurl out: yrn::yrnapi brings it.
 *
 * No handle reads or writes a cookie file in the clear. CURLOPT_COOKIEFILE and CURLOPT_COOKIEJAR
 * keep cookies in memory, and name files of the encrypted-file layer, if that is running (no
 * exported call starts it). A jar is written beside the old one and takes its place only once it
 * is whole, so a save that fails leaves the old jar as it was; with no cookie at all, the jar is
 * left alone.
 *
 * Cookie files aside, a handle from curl_easy_init that is never given one of the five behaves
 * exactly as it would without this library. Any other handle differs from libcurl's in these ways:
 *
 * - Error lines, and with CURLOPT_VERBOSE the verbose lines, go to the library's log, never to
 *   standard error or the debug callback. Headers, data and cookie values are not logged.
 *
 * With CURLOPT_MTM set, also:
 *
 * - The gateway resolves every name, to one IPv4 address within 20 seconds of being asked (see
 *   YRN_API_ParseURL), and a connect takes at most 45. CURLOPT_RESOLVE has no effect;
 *   CURLOPT_CONNECT_TO has.
 * - The proxy variables of the environment are ignored. A proxy set on the handle is reached
 *   through the tunnel; a SOCKS proxy is always given the name to resolve. CURLOPT_NOPROXY is
 *   compared with CURLOPT_URL only, not with the target of a redirect.
 * - The open-socket, socket-option and close-socket callbacks deal in tunnel sockets (yrn_socket),
 *   and run in a thread that the library keeps for the connection. CURLINFO_ACTIVESOCKET is a local
 *   descriptor that is good for waiting on.
 * - CURLINFO_OS_ERRNO is the error number of the tunnel socket calls, made positive.
 * - Connections are reused only where /dev/shm, /tmp or TMPDIR can be written; nothing stays there.
 *   Without any of them, every transfer makes a new connection.
 * - What needs more than outgoing TCP fails: active FTP, TFTP, HTTP/3, Unix sockets.
 */

#ifndef YRN_HTTP_ENGINE_H
#define YRN_HTTP_ENGINE_H

#include <curl/curl.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A long: not 0 sends new connections through the tunnel, 0 (the default) uses the host's sockets.
 * It is read when a transfer starts, which curl_multi_add_handle does too, and a transfer reuses
 * only connections of its own kind. curl_easy_reset keeps it; curl_easy_duphandle does not copy it.
 */
#define CURLOPT_MTM ((CURLoption)40001)

/* A long: not 0 makes the request an OPTIONS request, 0 a GET. CURLOPT_CUSTOMREQUEST and
 * CURLOPT_NOBODY take precedence. */
#define CURLOPT_HTTPOPTIONS ((CURLoption)40002)

/* A long: not 0 registers the local port of each new tunnel connection with the gateway as one that
 * carries TLS, until it closes. Kept and not copied, like CURLOPT_MTM. */
#define CURLOPT_TUNNELTYPE ((CURLoption)40003)

/* An HttpCancelCallback, and the pointer that it is given. */
#define CURLOPT_CANCELFUNCTION ((CURLoption)40004)
#define CURLOPT_CANCELDATA ((CURLoption)40005)

/* Asked by yrn_http_perform, in its thread, at least once a second from the moment that the
 * connection stands; until then only the progress callback can stop a transfer. An answer other
 * than 0 ends the transfer with CURLE_ABORTED_BY_CALLBACK. */
typedef int32_t (*HttpCancelCallback)(CURL* easy, void* data);

/* What the three calls that say so give for a NULL handle. Their other results are CURLcodes. */
enum { YRN_HTTP_MISUSED = -1 };

/* curl_global_init and curl_global_cleanup. */
CURLcode yrn_global_init(uint32_t flags);
void yrn_global_cleanup(void);

/* A new handle, or NULL. */
CURL* yrn_http_initHandle(void);

/* Closes the handle's connections and frees it. NULL does nothing. */
void yrn_http_cleanupHandle(CURL* easy);

/* curl_easy_setopt, whose types hold: an integer is passed as a long. Gives CURLE_UNKNOWN_OPTION
 * for a number that is neither libcurl's nor one of the five, and YRN_HTTP_MISUSED. */
int32_t yrn_http_setopt(CURL* easy, int32_t option, ...);

/* curl_easy_perform: blocks until the transfer has ended. Also gives YRN_HTTP_MISUSED. Without a
 * tunnel, a name cannot be resolved and an address cannot be connected to. */
int32_t yrn_http_perform(CURL* easy);

/* curl_easy_getinfo. Also gives YRN_HTTP_MISUSED. */
int32_t yrn_http_getinfo(CURL* easy, CURLINFO info, void* result);

/* curl_easy_send and curl_easy_recv, for a handle with CURLOPT_CONNECT_ONLY. Neither blocks. */
CURLcode yrn_http_send(CURL* easy, const void* buffer, size_t length, size_t* sent);
CURLcode yrn_http_recv(CURL* easy, void* buffer, size_t length, size_t* received);

/* Close the connections that the handle has cached, so that its next transfer connects anew. Where
 * the cache is not the library's (a multi handle's, a share's, a plain libcurl handle's), only the
 * connection last used is closed. NULL, or a call from a callback of yrn_http_perform, does
 * nothing. The result is always CURLE_OK. */
void yrn_http_disconnect(CURL* easy);
CURLcode curl_easy_disconnect(CURL* easy);

/* curl_formadd, with options up to CURLFORM_END, and curl_formfree. */
CURLFORMcode yrn_http_formadd(struct curl_httppost** first, struct curl_httppost** last, ...);
void yrn_http_formfree(struct curl_httppost* form);

/* curl_slist_append and curl_slist_free_all. */
struct curl_slist* yrn_http_slist_append(struct curl_slist* list, const char* text);
void yrn_http_slist_free(struct curl_slist* list);

/* curl_multi_cleanup. */
CURLMcode yrn_http_multi_cleanup(CURLM* multi);

/* The text of a CURLcode or of YRN_HTTP_MISUSED. The handle calls report a CURLcode with 100 added:
 * take that off first. */
const char* yrn_http_strerror(int32_t code);

#ifdef __cplusplus
}
#endif

#endif
