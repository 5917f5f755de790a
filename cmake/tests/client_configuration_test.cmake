# cmake -P: the configure-time check of the client configuration, over a table.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../ClientConfiguration.cmake")

set(failures 0)
function(expect environment url verdict)
  corvane_client_configuration_error(error "${environment}" "${url}")
  if(error STREQUAL "" AND verdict STREQUAL "refused")
    message(SEND_ERROR "accepted: ${environment} ${url}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT error STREQUAL "" AND verdict STREQUAL "sound")
    message(SEND_ERROR "refused: ${environment} ${url}: ${error}")
    math(EXPR failures "${failures} + 1")
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

foreach(environment prod test)
  foreach(url "https://api.example.com" "https://api.example.com/" "https://api.example.com:8443"
              "https://API.Example.com" "https://10.0.0.5:9000/" "https://127.0.0.1:18443" "https://[::1]:8443"
              "https://api.example.com:1" "https://api.example.com:65535/")
    expect(${environment} "${url}" sound)
  endforeach()
  foreach(url "http://api.example.com" "http://127.0.0.1:18443" "https://api.example.com/api" "https://api.example.com//"
              "https://api.example.com?" "https://api.example.com/?a=1" "https://api.example.com#"
              "https://user@api.example.com" "https://user:pw@api.example.com" "https://" "https:///"
              "https:api.example.com" "HTTPS://api.example.com" "api.example.com" "" "https://exa mple.com"
              "https://api.example.com:70000" "https://127.0.0.1:0" "https://127.0.0.1:00" "https://[::1]:0"
              "https://api.example.com:00443" "https://api.example.com:0443/" "https://api.example.com:")
    expect(${environment} "${url}" refused)
  endforeach()
endforeach()
expect(staging "https://api.example.com" refused)
expect(Prod "https://api.example.com" refused)
expect("" "https://api.example.com" refused)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} client configuration case(s) failed")
endif()
message(STATUS "client configuration check: all cases passed")
