# The build-time client configuration is checked when configuring, by the rule
# the program applies at start (a build it would refuse to run is no build):
# the environment is "test" or "prod"; the server is an https root, host and
# optional port (1 to 65535), with nothing after it but one "/". The "test" environment
# talks to the development backend over https too (https://127.0.0.1:PORT).
# Sets `out` to the failure's text, or to "" when the configuration is sound.
function(corvane_client_configuration_error out environment url)
  set(${out} "" PARENT_SCOPE)
  if(NOT environment STREQUAL "test" AND NOT environment STREQUAL "prod")
    set(${out} "CORVANE_ENVIRONMENT must be test or prod, not \"${environment}\"" PARENT_SCOPE)
    return()
  endif()
  set(refused "CORVANE_API_BASE_URL must be an https server root (https://host[:port][/]), not \"${url}\"")
  # A host name or an IPv6 address in brackets, an optional port, one optional "/".
  if(NOT url MATCHES "^https://([A-Za-z0-9._~-]+|\\[[0-9A-Fa-f:.]+\\])(:([0-9]+))?/?$")
    set(${out} "${refused}" PARENT_SCOPE)
    return()
  endif()
  # A port is 1 to 65535, written without leading zeros. Compared as text
  # first: CMake takes "0" for false in a plain if().
  set(port "${CMAKE_MATCH_3}")
  if(NOT port STREQUAL "" AND (port MATCHES "^0" OR port GREATER 65535))
    set(${out} "${refused}" PARENT_SCOPE)
  endif()
endfunction()
