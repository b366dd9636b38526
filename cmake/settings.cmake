# Every build setting. The README explains them.

set(YRN_CA_FILES "" CACHE STRING "Up to five PEM files: the CAs of the gateways to trust")

# These must match the gateway. The defaults are placeholders, shared with the test gateway.
set(YRN_KEY_CHECK_TEXT "yrnapi-key-check" CACHE STRING "The 16 characters that prove a data key")
set(YRN_BYPASS_KEY_BYTE 0x5A CACHE STRING "The byte that the bypass key repeats")
set(YRN_BYPASS_IV_BYTE 0xA5 CACHE STRING "The byte that the bypass IV repeats")

# Data enciphered by one build can be read only by a build with the same values.
set(YRN_APP_KEY 3c9e51a07f2bd4e8619a0c5e7b3d2f48a6e1905c3b7d2e4f81a6c09e5d3b7f20
    CACHE STRING "The key of YRN_API_Encrypt, in hexadecimal")
set(YRN_APP_IV 9b04e7c25a1f8d63e0b7a4c9215f6d3e
    CACHE STRING "The IV of YRN_API_Encrypt, in hexadecimal")
set(YRN_PASSWORD_KEY "yrn-pass" CACHE STRING "The 8-byte key of the configuration password cipher")

# For developers; the presets set them.
option(YRN_BUILD_TESTS "Build the tests, and trust a throwaway CA unless YRN_CA_FILES is set" OFF)
set(YRN_SANITIZE "" CACHE STRING "The sanitizers to build with, as -fsanitize= takes them")
option(YRN_FUZZ "Instrument the library for libFuzzer and build the fuzz targets; needs clang" OFF)
