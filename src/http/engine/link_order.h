// Whether the program reaches libcurl's calls before the library's, as it does when it was linked
// with -lcurl before -lyrnapi. Its own curl_easy_* calls then know nothing of the five options:
// CURLOPT_MTM gives CURLE_UNKNOWN_OPTION, and every connection uses the host's sockets and DNS.

#pragma once

namespace yrn {

// Says so in one error line, once in the life of the process: the first time that it is called
// with the log on and given a place to go, and the program was linked that way. The start of the
// environment and the naming of the log's directory or callback call it, since a program that uses
// only curl_* calls passes nowhere else. Any thread may call it.
void report_link_order();

}  // namespace yrn
