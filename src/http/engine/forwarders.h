// More of libcurl's calls under the library's own names. They are not exported.

#pragma once

#include <curl/curl.h>

namespace yrn {

inline CURLcode yrn_http_global_init(long flags) { return curl_global_init(flags); }
inline void yrn_http_global_cleanup() { curl_global_cleanup(); }
inline CURLcode yrn_http_pause(CURL* easy, int mask) { return curl_easy_pause(easy, mask); }

inline CURLM* yrn_http_multi_init() { return curl_multi_init(); }
inline CURLMcode yrn_http_multi_add_handle(CURLM* multi, CURL* easy) {
  return curl_multi_add_handle(multi, easy);
}
inline CURLMcode yrn_http_multi_remove_handle(CURLM* multi, CURL* easy) {
  return curl_multi_remove_handle(multi, easy);
}
inline CURLMcode yrn_http_multi_fdset(CURLM* multi, fd_set* read, fd_set* write, fd_set* except,
                                      int* highest) {
  return curl_multi_fdset(multi, read, write, except, highest);
}
inline CURLMcode yrn_http_multi_perform(CURLM* multi, int* running) {
  return curl_multi_perform(multi, running);
}
inline CURLMsg* yrn_http_multi_info_read(CURLM* multi, int* remaining) {
  return curl_multi_info_read(multi, remaining);
}

inline CURLSH* yrn_http_share_init() { return curl_share_init(); }
// Takes the one value of curl_share_setopt.
CURLSHcode yrn_http_share_setopt(CURLSH* share, int option, ...);
CURLSHcode yrn_http_share_cleanup(CURLSH* share);

// Call the callbacks that yrn_http_share_setopt gave to the handle's share, if it shares that kind
// of data. CURLSHE_INVALID when the handle has no share.
CURLSHcode yrn_http_share_lock(CURL* easy, curl_lock_data kind, curl_lock_access access);
CURLSHcode yrn_http_share_unlock(CURL* easy, curl_lock_data kind);

}  // namespace yrn
