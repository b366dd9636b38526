// The information items of the socket layer and its protocols.

#pragma once

namespace yrn {

// Registers their descriptions as the module "SOCKET".
void SOCK_RegInfo();

}  // namespace yrn
