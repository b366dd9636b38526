/* Fetches the home page of a private web server through the tunnel: once waiting for the answer,
 * and once being told of it.
 *
 *   cc http_get.c $(pkg-config --cflags --libs yrnapi) -o http_get
 *   YRN_PASSWORD=... ./http_get vpn.example.com 443 alice intranet.example.com
 */

#include <semaphore.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <yrn/yrnapi.h>

static sem_t login_ended, request_ended;
static uint32_t notified_result;

static void on_status(uint32_t status, int32_t error) {
  (void)error;
  if (status != YRN_TUNNEL_CONNECTING) sem_post(&login_ended);
}

/* hello_tunnel.c says more about this part. */
static bool log_in(char** argv, const char* password) {
  TunnelRegisterInfo info = {.status_callback.plain = on_status,
                             .server_port = (uint16_t)atoi(argv[2]),
                             .tunnel_mode = YRN_TUNNEL_MODE_TLS,
                             .device_id = "example-device",
                             .app_name = "http_get"};
  snprintf(info.server_url, sizeof info.server_url, "%s", argv[1]);
  snprintf(info.user_name, sizeof info.user_name, "%s", argv[3]);
  snprintf(info.password, sizeof info.password, "%s", password);
  uint32_t status = YRN_TUNNEL_OFFLINE;
  int32_t error = 0;
  if (YRN_API_CreateTunnel(&info) == 0) sem_wait(&login_ended);
  YRN_API_GetTunnelStatus(&status, &error);
  if (status != YRN_TUNNEL_ONLINE) fprintf(stderr, "The login failed (%d)\n", error);
  return status == YRN_TUNNEL_ONLINE;
}

static bool succeeded(uint32_t result) {
  if (result > YRN_HTTP_ENGINE_ERROR && result < YRN_HTTP_NO_ENGINE_HANDLE) {
    fprintf(stderr, "   Failed: %s\n", yrn_http_strerror((int32_t)result - YRN_HTTP_ENGINE_ERROR));
  } else if (result != YRN_HTTP_OK) {
    fprintf(stderr, "   Failed: result %u; see <yrn/http.h>\n", result);
  }
  return result == YRN_HTTP_OK;
}

/* The request line and the headers last for one request. */
static bool prepare(uint32_t handle, const char* method) {
  const HTTP_REQUEST_LINE_S line = {.pcMethod = method, .pcUrl = "/"};
  return succeeded(yrn_http_setrequestline(handle, &line)) &&
         succeeded(yrn_http_addheadcontent(handle, "User-Agent", "http_get"));
}

static bool get_and_wait(uint32_t handle) {
  printf("GET, waiting for the answer\n");
  HTTP_RSP_S* response;
  if (!prepare(handle, "GET") || !succeeded(yrn_http_reqsynsend(handle, &response))) return false;
  printf("   Status %u, %u bytes\n", response->ulStatusCode, response->ulBodyLen);
  const char* body = response->pcBody ? response->pcBody : "";
  printf("   | %.*s\n", (int)strcspn(body, "\r\n"), body);
  yrn_http_releasesynrsp(response);
  return true;
}

/* Runs in the request's own thread. The response is the library's, and goes when this returns. */
static uint32_t on_response(uint32_t handle, uint32_t result, HTTP_RSP_S* response) {
  (void)handle;
  for (const HTTP_HEAD_NODE_S* node = response->pstHeadList; node; node = node->pstNext) {
    printf("   | %s: %s\n", node->pcHeadType, node->pcHeadValue);
  }
  notified_result = result;
  sem_post(&request_ended);
  return 0;
}

static bool head_in_background(uint32_t handle) {
  printf("\nHEAD, in the background and over the same connection\n");
  if (!prepare(handle, "HEAD") || !succeeded(yrn_http_reqasynsend(handle, on_response)))
    return false;
  sem_wait(&request_ended);
  return succeeded(notified_result);
}

/* For HTTPS: port 443, .enTlsMode = YRN_HTTP_TLS_VERIFY_SERVER, .pcCaCertPath = "ca.pem" and
 * .ulVerifyServerMode = 1. */
static bool browse(const char* host) {
  printf("Asking http://%s/, a name that the gateway resolves\n\n", host);
  const HTTP_HANDLE_CONFIG_S server = {.pcHostIp = host, .hostPort = 80};
  uint32_t handle;
  const bool ok = succeeded(yrn_http_init()) &&
                  succeeded(yrn_http_createhandle(&server, &handle)) && get_and_wait(handle) &&
                  head_in_background(handle);
  yrn_http_cleanup(); /* closes every handle */
  return ok;
}

int main(int argc, char** argv) {
  const char* password = getenv("YRN_PASSWORD");
  if (argc != 5 || !password) {
    fprintf(stderr, "usage: YRN_PASSWORD=... %s GATEWAY PORT USER PRIVATE_HOST\n", argv[0]);
    return 2;
  }
  setvbuf(stdout, NULL, _IOLBF, 0);
  sem_init(&login_ended, 0, 0);
  sem_init(&request_ended, 0, 0);
  if (YRN_API_InitEnv() != 0) return 1;
  const bool ok = log_in(argv, password) && browse(argv[4]);
  YRN_API_DestroyTunnel();
  YRN_API_CleanEnv();
  return ok ? 0 : 1;
}
