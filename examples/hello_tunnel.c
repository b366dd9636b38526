/* Logs in to a gateway, finds a private host by name, pings it and asks it for its home page over a
 * plain TCP socket.
 *
 *   cc hello_tunnel.c $(pkg-config --cflags --libs yrnapi) -o hello_tunnel
 *   YRN_PASSWORD=... ./hello_tunnel vpn.example.com 443 alice intranet.example.com
 */

#include <arpa/inet.h>
#include <semaphore.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <yrn/yrnapi.h>

/* Results arrive by callback, in the library's threads. These let main wait for them. */
static sem_t status_changed, name_resolved, ping_ended;
/* Written in the callback and read by main only after it has waited for ping_ended, which orders
   the two. */
static int ping_replies;

static bool failed(const char* reason) {
  fprintf(stderr, "   Failed: %s\n", reason ? reason : "unknown error");
  return false;
}

/* Takes host byte order. The text lives in inet_ntoa's static buffer, so the next call may
   overwrite it: print one address at a time. */
static const char* dotted(uint32_t address) { return inet_ntoa((struct in_addr){htonl(address)}); }

static void on_status(uint32_t status, int32_t error) {
  (void)error;
  /* Connecting is no outcome, and a post for it would wake log_in too early. */
  if (status != YRN_TUNNEL_CONNECTING) sem_post(&status_changed);
}

/* The gateway's certificate is checked against the CAs that the library was built with. */
static bool log_in(const char* gateway, uint16_t port, const char* user, const char* password) {
  printf("Logging in to %s:%u as %s\n", gateway, port, user);
  TunnelRegisterInfo info = {.status_callback.plain = on_status,
                             .server_port = port,
                             .tunnel_mode = YRN_TUNNEL_MODE_TLS,
                             .device_id = "example-device",
                             .app_name = "hello_tunnel"};
  /* A text too long for its field is cut short, but still terminated. */
  snprintf(info.server_url, sizeof info.server_url, "%s", gateway);
  snprintf(info.user_name, sizeof info.user_name, "%s", user);
  snprintf(info.password, sizeof info.password, "%s", password);
  if (YRN_API_CreateTunnel(&info) != 0) return failed("the login details are not valid");
  sem_wait(&status_changed);

  uint32_t address, mask, status;
  int32_t error;
  /* The semaphore tells only that the login has ended. Whether the tunnel has an address tells
     how. */
  if (YRN_API_GetTunnelIP(&address, &mask) != 0) {
    YRN_API_GetTunnelStatus(&status, &error);
    fprintf(stderr, "   Failed: error %d; see YRN_TUNNEL_ERR_* in <yrn/tunnel.h>\n", error);
    return false;
  }
  printf("   Online as %s, with the gateway's certificate verified\n", dotted(address));
  return true;
}

/* `result` is the pointer that resolve handed over. The address must be stored before the post,
   since resolve reads it as soon as it wakes. */
static void on_addresses(const uint32_t* addresses, void* result) {
  *(uint32_t*)result = addresses[0];
  sem_post(&name_resolved);
}

static bool resolve(const char* host, uint32_t* address) {
  printf("\nResolving %s\n", host);
  if (YRN_API_ParseURL(host, strlen(host), on_addresses, address) != 0) return failed("not sent");
  sem_wait(&name_resolved);
  if (*address == 0) return failed("the gateway does not know that name");
  printf("   It is %s\n", dotted(*address));
  return true;
}

static uint32_t on_ping_text(const char* text) {
  printf("   %s", text);
  /* An answered probe's line reads "56 bytes from ..."; a timeout has no such words and is not
     counted. */
  if (strstr(text, "bytes from")) ++ping_replies;
  /* Both endings must post, or ping would wait forever after a failed run. */
  if (strstr(text, "Ping complete") || strstr(text, "Ping failed")) sem_post(&ping_ended);
  return 0;
}

static bool ping(uint32_t address) {
  printf("\nPinging %s\n", dotted(address));
  /* The call wants network byte order, while `address` is in host order. A refused request is
     reported through on_ping_text, so no second message is printed here. */
  if (YRN_API_Ping(htonl(address), 56, on_ping_text) != 0) return false;
  sem_wait(&ping_ended);
  /* One reply among the four probes is enough. */
  return ping_replies > 0 || failed("no reply");
}

/* Tunnel sockets work like the system's, but return an error as a negative number. */
static int32_t fetch(int32_t fd, const char* host, uint32_t address, char* page, int32_t room) {
  const YRN_SockAddrIn server = {
      .sin_family = YRN_AF_INET, .sin_port = htons(80), .sin_addr = htonl(address)};
  int32_t result = yrn_connect(fd, &server, sizeof server);
  if (result < 0) return result;

  char request[600];
  const int length = snprintf(request, sizeof request, "GET / HTTP/1.0\r\nHost: %s\r\n\r\n", host);
  /* A send may take only part of the request: if 40 of 60 bytes went, the next call offers the 20
     from offset 40. */
  for (int sent = 0; sent < length; sent += result) {
    if ((result = yrn_send(fd, request + sent, length - sent, 0)) < 0) return result;
  }
  /* An HTTP/1.0 server closes the connection after its answer, so a result of 0 is the normal end
     and a negative one an error. A longer answer is cut off once `room` is full. */
  for (int32_t got = 0; got < room; got += result) {
    if ((result = yrn_recv(fd, page + got, room - got, 0)) <= 0) return result;
  }
  return 0;
}

static bool talk_tcp(const char* host, uint32_t address) {
  printf("\nTalking TCP to %s:80\n", dotted(address));
  const int32_t fd = yrn_socket(YRN_AF_INET, YRN_SOCK_STREAM, 0);
  if (fd < 0) return failed(yrn_strerror(fd));
  /* The array starts as zeros and fetch may fill all but its last byte, so the page stays
     terminated for strtok. */
  char page[2048] = "";
  const int32_t error = fetch(fd, host, address, page, sizeof page - 1);
  yrn_close(fd);
  if (error < 0) return failed(yrn_strerror(error));

  /* Lines end in "\r\n". strtok splits at the "\n" and strcspn leaves out the "\r", which would
     otherwise send the terminal's cursor back. */
  for (char* line = strtok(page, "\n"); line; line = strtok(NULL, "\n")) {
    printf("   | %.*s\n", (int)strcspn(line, "\r"), line);
  }
  return page[0] != '\0' || failed("the server said nothing");
}

int main(int argc, char** argv) {
  const char* password = getenv("YRN_PASSWORD");
  if (argc != 5 || !password) {
    fprintf(stderr, "usage: YRN_PASSWORD=... %s GATEWAY PORT USER PRIVATE_HOST\n", argv[0]);
    return 2;
  }
  /* Shows each line as it is finished, even when the output goes to a pipe or a file. */
  setvbuf(stdout, NULL, _IOLBF, 0);
  /* The semaphores must exist before the login can call back. They start at 0, so a wait blocks
     until its callback posts, and a post that comes first is not lost. */
  sem_init(&status_changed, 0, 0);
  sem_init(&name_resolved, 0, 0);
  sem_init(&ping_ended, 0, 0);

  printf("Starting yrnapi %s\n\n", YRN_API_GetVersion());
  if (YRN_API_InitEnv() != 0) return 1;

  const char* host = argv[4];
  uint32_t address = 0;
  /* Each step needs the one before, and && stops at the first failure. The closing calls below run
     either way. */
  const bool ok = log_in(argv[1], (uint16_t)atoi(argv[2]), argv[3], password) &&
                  resolve(host, &address) && ping(address) && talk_tcp(host, address);

  printf("\nClosing\n");
  /* The tunnel goes first, because cleaning the environment does not tell the gateway. */
  YRN_API_DestroyTunnel();
  YRN_API_CleanEnv();
  return ok ? 0 : 1;
}
