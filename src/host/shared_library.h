// Reaching a function of another shared library whose name this one defines too.

#pragma once

namespace yrn::host {

// Looks the name up in the loaded library that holds the address `inside`, whatever the order in
// which the program linked the two. Null when there is no such library or name.
void* symbol_beside(const void* inside, const char* name);

// What the program's own calls of the name reach, by the order in which it was linked: the first
// definition in the process's search order. Null when there is none.
void* symbol_of_process(const char* name);

// Whether one loaded library, or the program, holds both addresses.
bool in_same_library(const void* one, const void* other);

}  // namespace yrn::host
