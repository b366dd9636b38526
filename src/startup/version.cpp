// The library's version, which a caller may ask for in any state.

extern "C" const char* YRN_API_GetVersion() { return "2.2.1070.1"; }
