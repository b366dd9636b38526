// with_gateway COMMAND [ARGUMENT...]
//
// Runs a command in a throwaway network that holds nothing but the test gateway, on 127.0.0.1:443.
// Behind the gateway, where only a tunnel reaches, a web server answers. Any user and password log
// in. The exit status is the command's.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <system_error>

#include "support/gateway/gateway.h"
#include "support/web_server.h"

namespace yrn::test {
namespace {

constexpr uint16_t kGatewayPort = 443;

// Unlike a Process, it shares our terminal.
int run_in_foreground(char** command) {
  pid_t pid = 0;
  if (const int error = posix_spawnp(&pid, command[0], nullptr, nullptr, command, environ)) {
    throw std::system_error(error, std::generic_category(), command[0]);
  }
  return wait_for_exit(pid);
}

int run_with_gateway(char** command) {
  isolate_network();
  const Gateway gateway({}, kGatewayPort);
  const WebServer web(gateway.network());
  web.put("index.html", "Hello from the private network!\n");
  return run_in_foreground(command);
}

}  // namespace
}  // namespace yrn::test

int main(int argc, char** argv) try {
  if (argc < 2) {
    std::fputs("usage: with_gateway COMMAND [ARGUMENT...]\n", stderr);
    return 2;
  }
  return yrn::test::run_with_gateway(argv + 1);
} catch (const std::exception& error) {
  std::fprintf(stderr, "with_gateway: %s\n", error.what());
  return 1;
}
