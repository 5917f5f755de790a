# Every dependency is a Debian 12 package; scripts/test installs them. The
# Windows build finds the same ones in the dependency prefix that
# scripts/windows-prefix.sh cross-builds from their sources.
set(corvane_qt_components Core Gui Widgets Network Concurrent Svg)
if(CORVANE_TESTS OR CORVANE_WINDOWS_TESTS)
  list(APPEND corvane_qt_components Test)
endif()
find_package(Qt6 6.4 REQUIRED COMPONENTS ${corvane_qt_components})
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(Qt6Keychain REQUIRED)
# The test server and the test framework only where tests or benchmarks are built.
if(CORVANE_TESTS OR CORVANE_BENCHMARKS OR CORVANE_WINDOWS_TESTS)
  find_package(GTest REQUIRED)
endif()
if(WIN32)
  find_package(libzip REQUIRED)
  add_library(PkgConfig::LIBZIP INTERFACE IMPORTED)
  target_link_libraries(PkgConfig::LIBZIP INTERFACE libzip::zip)
  # The prefix's libphonenumber is static (no DLL), built with the standard
  # mutex, over protobuf, abseil and ICU.
  find_library(PHONENUMBER_LIBRARY libphonenumber.a REQUIRED)
  find_path(PHONENUMBER_INCLUDE_DIR phonenumbers/phonenumberutil.h REQUIRED)
  find_package(absl REQUIRED)
  find_package(protobuf REQUIRED)
  add_library(phonenumber INTERFACE IMPORTED)
  target_include_directories(phonenumber INTERFACE "${PHONENUMBER_INCLUDE_DIR}")
  target_compile_definitions(phonenumber INTERFACE I18N_PHONENUMBERS_USE_STDMUTEX)
  target_link_libraries(phonenumber INTERFACE "${PHONENUMBER_LIBRARY}" protobuf::libprotobuf
    absl::node_hash_set absl::strings absl::synchronization ICU::uc ICU::i18n)
else()
  find_package(PkgConfig REQUIRED)
  # libzip's CMake package names tools Debian ships separately; pkg-config suffices.
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  if(CORVANE_TESTS OR CORVANE_BENCHMARKS)
    pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
    # The development backend keeps its state in an embedded database.
    pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
  endif()
  find_library(PHONENUMBER_LIBRARY phonenumber REQUIRED)
  add_library(phonenumber INTERFACE IMPORTED)
  target_link_libraries(phonenumber INTERFACE ${PHONENUMBER_LIBRARY})
endif()
# C++20 turns coroutines on in clang; QCoro's macro would add the deprecated
# -fcoroutines-ts on top, which warns (and fails the build under -Werror).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  qcoro_enable_coroutines()
endif()
