// Certificates made on the spot.

#pragma once

#include <string>

namespace yrn::test {

struct Credential {
  std::string certificate;  // PEM
  std::string key;          // PEM
};

// The throwaway CA of this build, which the library trusts.
std::string test_ca_file();
std::string test_ca_key_file();

// `alternative_names` is as in an OpenSSL configuration: "DNS:web.corp,IP:10.77.0.1".
Credential issue_by_test_ca(const std::string& name, const std::string& alternative_names = "");
Credential issue_self_signed(const std::string& name, const std::string& alternative_names = "");

}  // namespace yrn::test
