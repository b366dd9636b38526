#include "support/web_server.h"

#include <stdexcept>

#include "support/certificates.h"
#include "support/gateway/gateway.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

// Without a master there are no workers that could outlive it.
constexpr const char* kMainConfiguration = R"(
load_module /usr/lib/nginx/modules/ngx_http_echo_module.so;
daemon off;
master_process off;
user root;
pid nginx.pid;
events { worker_connections 1024; }
http {
  log_format brief '$request $status';
  access_log access.log brief;
  client_body_temp_path temp;
  proxy_temp_path temp;
  fastcgi_temp_path temp;
  uwsgi_temp_path temp;
  scgi_temp_path temp;
  client_max_body_size 0;
  client_body_buffer_size 1m;
  keepalive_timeout 300;
  default_type application/octet-stream;
  sendfile on;
  root files;
  ssl_certificate certificate.pem;
  ssl_certificate_key key.pem;
  add_header X-Method $request_method always;
  add_header X-Client $ssl_client_s_dn always;
  server {
    listen 80;
    listen 443 ssl http2;
    include locations.conf;
  }
  server {
    listen 8443 ssl;
    ssl_client_certificate ca.pem;
    ssl_verify_client on;
    include locations.conf;
  }
}
)";

constexpr const char* kLocations = R"(
location /gzip/ { gzip on; gzip_types *; gzip_min_length 0; }
location /upload/ { dav_methods PUT; create_full_put_path on; }
location = /echo { echo_read_request_body; echo_request_body; }
location = /head { echo -n $echo_client_request_headers; }
location = /connection { return 200 '$connection $connection_requests'; }
location = /peer { return 200 '$remote_addr:$remote_port'; }
location = /redirect { return 302 $arg_to; }
location = /slow { echo -n first; echo_flush; echo_sleep $arg_seconds; echo -n last; }
location = /cookies {
  add_header X-Method $request_method;
  add_header Set-Cookie 'lasting=oat-biscuit; Max-Age=3600';
  add_header Set-Cookie 'session=ginger-nut';
  return 200 $http_cookie;
}
)";

}  // namespace

WebServer::WebServer(const NetworkNamespace& network, const std::string& locations) {
  network.run([&] { start(locations); });
}

WebServer::WebServer(const std::string& locations) { start(locations); }

void WebServer::start(const std::string& locations) {
  const std::string name = kPrivateHostName;
  const Credential credential =
      issue_by_test_ca(name, "DNS:" + name + ",IP:" + dotted(kPrivateHost) + ",IP:127.0.0.1");
  write_file(dir_ / "certificate.pem", credential.certificate);
  write_file(dir_ / "key.pem", credential.key);
  write_file(dir_ / "ca.pem", read_file(test_ca_file()));
  write_file(dir_ / "nginx.conf", kMainConfiguration);
  write_file(dir_ / "locations.conf", kLocations + locations);
  std::filesystem::create_directory(dir_ / "files");

  nginx_.emplace("exec /usr/sbin/nginx -e stderr -c nginx.conf -p " + dir_.path());

  // It writes the file once its ports are open, and says nothing unless it fails.
  const auto listening = [&] { return std::filesystem::exists(dir_ / "nginx.pid"); };
  const auto failed = [&] { return nginx_->output().find("emerg") != std::string::npos; };
  if (!eventually([&] { return listening() || failed(); }) || !listening()) {
    throw std::runtime_error("nginx did not start: " + nginx_->output());
  }
}

std::string WebServer::path(std::string_view name) const {
  return dir_ / "files/" + std::string(name);
}

void WebServer::put(std::string_view name, std::string_view content) const {
  const std::filesystem::path file = path(name);
  std::filesystem::create_directories(file.parent_path());
  write_file(file, content);
}

std::string WebServer::access_log() const { return read_file(dir_ / "access.log"); }

}  // namespace yrn::test
