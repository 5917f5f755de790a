# Sourced by scripts/test and scripts/run: installs the Debian packages that
# the build and the tests need, only those missing, with one apt-get update.
CORVANE_PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  clang-16 libclang-rt-16-dev lld-16 libexpat1-dev g++-mingw-w64-x86-64-posix
  # The sanitizers' symbolizer: without it the leak suppressions, which name
  # functions, match nothing and accepted leaks fail the sanitizer run.
  llvm-16
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6opengl6-dev libgl-dev
  qt6-image-formats-plugins libqt6svg6 qt6-qpa-plugins
  qcoro-qt6-dev nlohmann-json3-dev libicu-dev libzip-dev libphonenumber-dev
  # Phrase readings for pinyin order (its dictionary is compiled in).
  rime-data-pinyin-simp
  qtkeychain-qt6-dev libcpp-httplib-dev libssl-dev openssl libsqlite3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # The Windows build: the runner, protoc for libphonenumber's metadata, and
  # the input events and window pictures of the test that drives the program.
  wine64 protobuf-compiler xdotool x11-apps
  dbus dbus-x11 gnome-keyring xvfb xauth fonts-noto-cjk fonts-dejavu-core
)

corvane_install_deps() {
  local missing=()
  for p in "${CORVANE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# clang 16 is the one compiler: g++ 12 destroys a lambda with captures or a
# braced temporary inside a co_await expression twice, which corrupts the heap
# in coroutine code, and the libFuzzer and sanitizer builds need clang anyway.
corvane_compiler=(-DCMAKE_CXX_COMPILER=clang++-16
  -DCMAKE_EXE_LINKER_FLAGS_INIT=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS_INIT=-fuse-ld=lld
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# Build trees of one checkout (scripts/test's, scripts/run's) compile the same
# packages with the same flags: paths taken relative to the checkout, and the
# build directory left out of the hash, let each reuse what the other compiled.
corvane_ccache_env() {
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$1}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
}

corvane_configure() {
  local root="$1" build="$2"
  shift 2
  corvane_ccache_env "$root"
  # Line tables only: backtraces and sanitizer reports keep their files and
  # lines, and the two hundred statically linked test programs take a third of
  # the disk that full debug information needs.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${corvane_compiler[@]}" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" "$@"
}

# Builds the given targets, or everything; JOBS sets the parallel jobs.
corvane_build() {
  local build="$1"
  shift
  local targets=()
  if [ $# -gt 0 ]; then
    targets=(--target "$@")
  fi
  cmake --build "$build" --parallel "${JOBS:-$(nproc)}" "${targets[@]}"
}

corvane_configure_and_build() {
  local root="$1" build="$2"
  shift 2
  corvane_configure "$root" "$build" "$@"
  corvane_build "$build"
}
