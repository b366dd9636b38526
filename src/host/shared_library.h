// Reaching a function of another shared library whose name this one defines too.

#pragma once

namespace yrn::host {

// Looks the name up in the loaded library that holds the address `inside`, whatever the order in
// which the program linked the two. Null when there is no such library or name.
void* symbol_beside(const void* inside, const char* name);

}  // namespace yrn::host
