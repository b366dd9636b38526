// The information items of the socket layer and its protocols.

#pragma once

namespace yrn {

// Registers their descriptions and the debugging switch of the module "SOCKET".
void SOCK_RegInfo();

}  // namespace yrn
