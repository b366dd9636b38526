# Makes the throwaway CA of a test build. The test gateway signs its certificates with it, and the
# library trusts it unless YRN_CA_FILES names others. Its key never leaves the build folder.

set(YRN_TEST_CA_FILE ${PROJECT_BINARY_DIR}/test-ca/ca.pem)
set(YRN_TEST_CA_KEY_FILE ${PROJECT_BINARY_DIR}/test-ca/ca.key)

if(NOT EXISTS ${YRN_TEST_CA_FILE})
  find_program(OPENSSL_PROGRAM openssl REQUIRED)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/test-ca)
  execute_process(
    COMMAND ${OPENSSL_PROGRAM} req -x509 -newkey rsa:2048 -nodes -days 3650
            -subj "/CN=yrnapi throwaway test CA"
            -keyout ${YRN_TEST_CA_KEY_FILE} -out ${YRN_TEST_CA_FILE}
    ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()

if(NOT YRN_CA_FILES)
  set(YRN_CA_FILES ${YRN_TEST_CA_FILE})
endif()
