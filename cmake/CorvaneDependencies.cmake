# Every dependency is a Debian 12 package; scripts/test installs them.
find_package(PkgConfig REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Concurrent Svg Charts Test)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
# libzip's CMake package names tools Debian ships separately; pkg-config suffices.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(Qt6Keychain REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# The development backend keeps its state in an embedded database.
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
find_library(PHONENUMBER_LIBRARY phonenumber REQUIRED)
add_library(phonenumber INTERFACE IMPORTED)
target_link_libraries(phonenumber INTERFACE ${PHONENUMBER_LIBRARY})
# C++20 turns coroutines on in clang; QCoro's macro would add the deprecated
# -fcoroutines-ts on top, which warns (and fails the build under -Werror).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  qcoro_enable_coroutines()
endif()
