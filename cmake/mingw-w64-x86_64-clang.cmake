# The client's own code for Windows: clang 16 for the MinGW-w64 target over the
# posix-thread GCC's runtime and libstdc++, the same runtime the dependency
# prefix (built by that GCC) links. GCC 12 destroys a lambda with captures or a
# braced temporary inside co_await twice, so it compiles none of our code.
# The target, the resource compiler and the search roots are the GCC file's.
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake")
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_C_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-mingw32)
set(corvane_gcc /usr/lib/gcc/x86_64-w64-mingw32/12-posix)
# clang looks for a numbered GCC folder; Debian's is "12-posix".
set(CMAKE_CXX_FLAGS_INIT "-Wno-unused-command-line-argument -nostdinc++ -isystem ${corvane_gcc}/include/c++ -isystem ${corvane_gcc}/include/c++/x86_64-w64-mingw32 -isystem ${corvane_gcc}/include/c++/backward")
# libstdc++'s posix threads call winpthread directly; lld takes libraries in any order.
set(corvane_link "--ld-path=/usr/bin/ld.lld-16 -L${corvane_gcc} -lwinpthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${corvane_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${corvane_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${corvane_link}")
