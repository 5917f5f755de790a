# A self-signed certificate for the development backend on 127.0.0.1, made
# once per build tree. Only a client built for the "test" environment trusts
# it; the private key never leaves the build tree.
# A tree built for another platform (the Windows program) names the folder of
# the tree whose development backend it talks to.
set(CORVANE_DEV_TLS_DIR "${CMAKE_BINARY_DIR}/dev-tls" CACHE PATH "Folder of the development backend's certificate")
set(CORVANE_DEV_TLS_CERT "${CORVANE_DEV_TLS_DIR}/cert.pem")
set(CORVANE_DEV_TLS_KEY "${CORVANE_DEV_TLS_DIR}/key.pem")
if(NOT EXISTS "${CORVANE_DEV_TLS_CERT}" OR NOT EXISTS "${CORVANE_DEV_TLS_KEY}")
  find_program(OPENSSL_EXECUTABLE openssl REQUIRED)
  file(MAKE_DIRECTORY "${CORVANE_DEV_TLS_DIR}")
  execute_process(
    COMMAND "${OPENSSL_EXECUTABLE}" req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650
            -keyout "${CORVANE_DEV_TLS_KEY}" -out "${CORVANE_DEV_TLS_CERT}"
            -subj "/CN=Corvane development backend"
            -addext "subjectAltName=IP:127.0.0.1,DNS:localhost"
    RESULT_VARIABLE openssl_result OUTPUT_QUIET ERROR_QUIET)
  if(NOT openssl_result EQUAL 0)
    message(FATAL_ERROR "Could not make the development certificate with ${OPENSSL_EXECUTABLE}")
  endif()
endif()
