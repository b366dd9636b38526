# Checks the build settings and writes them into build_settings.h.

function(yrn_require_length setting length what)
  string(LENGTH "${${setting}}" actual)
  if(NOT actual EQUAL length)
    message(FATAL_ERROR "${setting} must be ${what}")
  endif()
endfunction()

# Turns hexadecimal digits into the elements of a C array.
function(yrn_byte_list hex out)
  if(NOT hex MATCHES "^([0-9a-fA-F][0-9a-fA-F])*$")
    message(FATAL_ERROR "'${hex}' is not a row of hexadecimal bytes")
  endif()
  string(REGEX REPLACE "(..)" "0x\\1, " bytes "${hex}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

yrn_require_length(YRN_KEY_CHECK_TEXT 16 "16 characters")
yrn_require_length(YRN_PASSWORD_KEY 8 "8 characters")
yrn_require_length(YRN_APP_KEY 64 "32 bytes in hexadecimal")
yrn_require_length(YRN_APP_IV 32 "16 bytes in hexadecimal")

string(HEX "${YRN_KEY_CHECK_TEXT}" key_check_hex)
string(HEX "${YRN_PASSWORD_KEY}" password_key_hex)
yrn_byte_list(${key_check_hex} KEY_CHECK_BYTES)
yrn_byte_list(${password_key_hex} PASSWORD_KEY_BYTES)
yrn_byte_list(${YRN_APP_KEY} APP_KEY_BYTES)
yrn_byte_list(${YRN_APP_IV} APP_IV_BYTES)

list(LENGTH YRN_CA_FILES CA_COUNT)
if(CA_COUNT GREATER 5)
  message(FATAL_ERROR "YRN_CA_FILES takes at most five files")
endif()
set(CA_TEXTS "")
foreach(file IN LISTS YRN_CA_FILES)
  file(READ ${file} pem)
  string(LENGTH "${pem}" length)
  # Of a bundle the library would read the first certificate only.
  string(REGEX MATCHALL "BEGIN CERTIFICATE-----" certificates "${pem}")
  list(LENGTH certificates count)
  if(NOT count EQUAL 1 OR length GREATER_EQUAL 3072)
    message(FATAL_ERROR "${file} must hold one PEM certificate of under 3072 characters")
  endif()
  string(APPEND CA_TEXTS "R\"pem(${pem})pem\",\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endforeach()

configure_file(cmake/build_settings.h.in generated/build_settings.h @ONLY)
