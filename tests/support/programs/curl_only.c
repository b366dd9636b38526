/* A program that reaches the tunnel through libcurl's own calls alone, as many do: it starts the
 * environment, names a log directory, and asks a handle for the tunnel. It prints what
 * curl_easy_setopt answered. Built twice, linked with the library first and with libcurl first. */

#include <curl/curl.h>
#include <stdio.h>
#include <yrn/yrnapi.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (YRN_API_InitEnv() != 0 || YRN_API_SetLogParam(argv[1], YRN_LOG_NOTICE) != 0) return 1;
  CURL* easy = curl_easy_init();
  if (!easy) return 1;
  printf("%d\n", (int)curl_easy_setopt(easy, CURLOPT_MTM, 1L));
  curl_easy_cleanup(easy);
  return YRN_API_CleanEnv() == 0 ? 0 : 1;
}
