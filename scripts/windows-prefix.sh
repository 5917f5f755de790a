# Sourced by scripts/cross-windows: the Windows dependency prefix, cross-built
# from Debian's source packages with MinGW-w64 (the posix-thread GCC) and kept
# in a cache folder named by a hash of this recipe. A later run on the same
# machine reuses it; a change of the recipe builds a new one.
#
# Every package is fetched with `apt-get source --download-only` through a
# deb-src entry for the release's main component, the one archive the
# machines reach, except the three whose tarballs that archive does not serve
# here: those come from a folder of release tarballs kept beside the clone
# (windows-sources/, checked against its SHA256SUMS). Each package that
# installed leaves a stamp in the prefix, so a run that stopped half-way goes
# on where it stopped.

# In build order: libphonenumber's build wants GoogleTest, ICU, protobuf and abseil.
corvane_windows_packages=(
  zlib qt6-base qt6-svg qcoro qtkeychain libzip icu protobuf googletest abseil
  libphonenumber nlohmann-json3
)

# The packages taken from the release tarballs folder, and each one's file.
declare -A corvane_windows_tarballs=(
  [qt6-svg]=qtsvg-6.4.2.tar.xz
  [qcoro]=qcoro-0.8.0.tar.xz
  [qtkeychain]=qtkeychain-0.13.2.tar.xz
)

corvane_windows_cache="${XDG_CACHE_HOME:-$HOME/.cache}"
corvane_windows_sources="$corvane_windows_cache/corvane-windows-sources"

# The release tarballs folder: CORVANE_WINDOWS_SOURCES, else windows-sources/
# in a shared/ folder beside the clone (or beside the main clone of a worktree).
corvane_windows_tarball_dir() {
  local root="$1"
  if [ -n "${CORVANE_WINDOWS_SOURCES:-}" ]; then
    echo "$CORVANE_WINDOWS_SOURCES"
    return 0
  fi
  local common dir
  common="$(git -C "$root" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)"
  for dir in "$root/../shared/windows-sources" ${common:+"$common/../../shared/windows-sources"}; do
    if [ -f "$dir/SHA256SUMS" ]; then
      (cd "$dir" && pwd)
      return 0
    fi
  done
  echo "$root/../shared/windows-sources"
}

# Refuses the folder unless every file the recipe takes from it is listed in
# its SHA256SUMS and matches.
corvane_windows_check_tarballs() {
  local dir="$1" f line sums=""
  if [ ! -f "$dir/SHA256SUMS" ]; then
    echo "No $dir/SHA256SUMS: the release tarballs of ${!corvane_windows_tarballs[*]} are not there (set CORVANE_WINDOWS_SOURCES)" >&2
    return 1
  fi
  for f in "${corvane_windows_tarballs[@]}"; do
    line="$(awk -v f="$f" '$2 == f || $2 == "*" f' "$dir/SHA256SUMS")"
    if [ -z "$line" ]; then
      echo "$dir/SHA256SUMS has no checksum for $f: refused" >&2
      return 1
    fi
    sums+="$line"$'\n'
  done
  local out
  if ! out="$(cd "$dir" && sha256sum -c --strict - <<<"$sums" 2>&1)"; then
    echo "$out" >&2
    echo "A release tarball in $dir does not match its SHA256SUMS: refused, nothing of it is unpacked" >&2
    return 1
  fi
}

corvane_windows_recipe_hash() {
  local root="$1" dir
  dir="$(corvane_windows_tarball_dir "$root")"
  {
    cat "$root/scripts/windows-prefix.sh" "$root/cmake/mingw-w64-x86_64.cmake" \
      "$root/cmake/mingw-w64-x86_64-clang.cmake"
    local f
    for f in "${corvane_windows_tarballs[@]}"; do
      awk -v f="$f" '$2 == f || $2 == "*" f' "$dir/SHA256SUMS" 2>/dev/null
    done
  } | sha256sum | cut -c1-12
}

corvane_windows_sudo() {
  if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi
}

# A deb-src entry beside each binary entry of the release's main component,
# same archive and suites; apt-get update only when the entry is new.
corvane_windows_deb_src() {
  local list=/etc/apt/sources.list.d/corvane-deb-src.sources
  # grep reads to the end: with -q it would leave apt-cache writing into a
  # closed pipe, and pipefail would turn that into a failure every time.
  if [ -f "$list" ] && apt-cache showsrc qt6-base 2>/dev/null | grep '^Package: qt6-base' >/dev/null; then
    return 0
  fi
  local entries=""
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$list" ] || continue
    # Word by word: Debian's awk (mawk) knows no word boundaries.
    entries+="$(awk 'BEGIN { RS = ""; FS = "\n" }
      function has(line, word,    n, w, i) {
        n = split(line, w, /[ \t]+/)
        for (i = 2; i <= n; i++) if (w[i] == word) return 1
        return 0
      }
      {
        uri = ""; suites = ""; signed = ""; binary = 0; main = 0
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) binary = has($i, "deb")
          if ($i ~ /^Components:/) main = has($i, "main")
          if ($i ~ /^URIs:/) uri = $i
          if ($i ~ /^Suites:/) suites = $i
          if ($i ~ /^Signed-By:/) signed = $i
        }
        if (binary && main && uri != "" && suites != "") {
          print "Types: deb-src"; print uri; print suites; print "Components: main"
          if (signed != "") print signed
          print ""
        }
      }' "$f")"$'\n\n'
  done
  if [ -f /etc/apt/sources.list ]; then
    # One-line entries: "deb [options] URI suite main ..." becomes deb-src.
    local lines
    lines="$(grep -E '^deb[[:space:]].*[[:space:]]main([[:space:]]|$)' /etc/apt/sources.list |
      awk '{ $1 = "deb-src"; out = ""; for (i = 1; i <= NF; i++) { if ($i == "contrib" || $i == "non-free" || $i == "non-free-firmware") continue; out = out (out == "" ? "" : " ") $i } print out }' || true)"
    if [ -n "$lines" ]; then
      corvane_windows_sudo tee /etc/apt/sources.list.d/corvane-deb-src.list >/dev/null <<<"$lines"
    fi
  fi
  if [ -n "${entries//[[:space:]]/}" ]; then
    corvane_windows_sudo tee "$list" >/dev/null <<<"$entries"
  elif [ -z "${lines:-}" ]; then
    echo "No binary entry of a main component in the apt sources: no deb-src entry to add" >&2
    return 1
  fi
  corvane_windows_sudo apt-get update -qq
}

# Fetches each source package once; prints the ones that could not be had.
corvane_windows_fetch() {
  local root="$1"
  mkdir -p "$corvane_windows_sources"
  local missing=() p dir
  dir="$(corvane_windows_tarball_dir "$root")"
  corvane_windows_check_tarballs "$dir" || return 1
  for p in "${!corvane_windows_tarballs[@]}"; do
    mkdir -p "$corvane_windows_sources/$p"
    cp -f "$dir/${corvane_windows_tarballs[$p]}" "$corvane_windows_sources/$p/"
  done
  for p in "${corvane_windows_packages[@]}"; do
    if [ -n "$(corvane_windows_tarball "$p" 2>/dev/null)" ]; then
      continue
    fi
    mkdir -p "$corvane_windows_sources/$p"
    # The security suite may name a version whose files the archive lacks; the
    # release's own version is then taken.
    if ! (cd "$corvane_windows_sources/$p" && apt-get source --download-only "$p" >/dev/null 2>&1); then
      local version
      for version in $(apt-cache showsrc "$p" 2>/dev/null | awk -v p="$p" '/^Package:/ { cur = $2 } /^Version:/ && cur == p { print $2 }' | sort -u); do
        if (cd "$corvane_windows_sources/$p" && apt-get source --download-only "$p=$version" >/dev/null 2>&1); then
          break
        fi
      done
    fi
    if [ -z "$(corvane_windows_tarball "$p")" ]; then
      rm -f "$corvane_windows_sources/$p"/*
      missing+=("$p")
    fi
  done
  echo "${missing[*]}"
}

# A package's orig tarball (not its signature), or its release tarball.
corvane_windows_tarball() {
  if [ -n "${corvane_windows_tarballs[$1]:-}" ]; then
    find "$corvane_windows_sources/$1" -maxdepth 1 -name "${corvane_windows_tarballs[$1]}"
    return 0
  fi
  find "$corvane_windows_sources/$1" -maxdepth 1 -name '*.orig.tar.*' ! -name '*.asc' | head -n1
}

# Unpacks a package's orig tarball into a fresh work folder; prints the tree.
corvane_windows_unpack() {
  local p="$1" work="$2"
  rm -rf "$work/$p"
  mkdir -p "$work/$p"
  local tarball
  tarball="$(corvane_windows_tarball "$p")"
  tar -xf "$tarball" -C "$work/$p"
  local tree
  tree="$(find "$work/$p" -mindepth 1 -maxdepth 1 -type d | head -n1)"
  echo "$tree"
}

# The prefix's CMake settings shared by every CMake package of the recipe.
corvane_windows_cmake() {
  local src="$1" build="$2" prefix="$3" root="$4"
  shift 4
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
}

corvane_windows_build_package() {
  local p="$1" prefix="$2" root="$3" jobs="$4" work="$5"
  local src
  src="$(corvane_windows_unpack "$p" "$work")"
  local build="$work/$p/build"
  case "$p" in
  zlib)
    # Debian's source drops the DLL's version resource: a bare one stands in.
    mkdir -p "$src/win32"
    printf '1 VERSIONINFO\nFILEVERSION 1,2,13,0\nBEGIN\nEND\n' >"$src/win32/zlib1.rc"
    corvane_windows_cmake "$src" "$build" "$prefix" "$root"
    ;;
  qt6-base)
    # Only what the client uses. The tablet header is not in Debian's
    # source, and 6.4's Windows platform plugin needs OpenGL (dynamic).
    # Schannel is the TLS backend.
    corvane_windows_cmake "$src" "$build" "$prefix" "$root" -DBUILD_SHARED_LIBS=ON \
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
      -DFEATURE_tabletevent=OFF -DINPUT_openssl=no -DFEATURE_sql=OFF -DFEATURE_dbus=OFF \
      -DFEATURE_printsupport=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF \
      -DFEATURE_pkg_config=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
      -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF \
      -DFEATURE_system_jpeg=OFF -DFEATURE_system_doubleconversion=OFF
    ;;
  qt6-svg)
    # Qt's bundled zlib, whose functions Qt6Core.dll exports under z_ names:
    # the prefix's own zlib.h would shadow its header.
    corvane_windows_cmake "$src" "$build" "$prefix" "$root" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
      -DCMAKE_CXX_FLAGS="-I$prefix/include/QtZlib" -DCMAKE_C_FLAGS="-I$prefix/include/QtZlib"
    ;;
  qcoro)
    # The client's compiler: GCC 12 miscompiles coroutines. A static library,
    # linked into the program like the client's own code.
    corvane_windows_cmake "$src" "$build" "$prefix" "$root" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64-clang.cmake" -DBUILD_SHARED_LIBS=OFF \
      -DUSE_QT_VERSION=6 -DBUILD_TESTING=OFF -DQCORO_BUILD_EXAMPLES=OFF -DQCORO_WITH_QML=OFF \
      -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QTNETWORK=ON
    ;;
  qtkeychain)
    # Its Windows backend is the credential store.
    corvane_windows_cmake "$src" "$build" "$prefix" "$root" -DBUILD_WITH_QT6=ON -DBUILD_TRANSLATIONS=OFF \
      -DBUILD_TEST_APPLICATION=OFF -DUSE_CREDENTIAL_STORE=ON
    ;;
  libzip)
    corvane_windows_cmake "$src" "$build" "$prefix" "$root" -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
      -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
      -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF
    ;;
  icu)
    # ICU's cross build needs its own tools built for this machine first;
    # the data is the release's prebuilt archive, packed into icudt72.dll.
    local host="$work/$p/host"
    mkdir -p "$host"
    (cd "$host" && "$src/source/configure" --disable-tests --disable-samples --disable-extras \
      --disable-icuio --disable-layoutex >/dev/null && make -j"$jobs" >/dev/null)
    mkdir -p "$build"
    (cd "$build" && "$src/source/configure" --host=x86_64-w64-mingw32 --with-cross-build="$host" \
      --prefix="$prefix" --disable-tests --disable-samples --disable-extras --disable-icuio \
      --disable-layoutex --disable-tools CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix \
      >/dev/null && make -j"$jobs" >/dev/null && make install >/dev/null)
    return 0
    ;;
  protobuf)
    corvane_windows_cmake "$src" "$build" "$prefix" "$root" -DBUILD_SHARED_LIBS=OFF -Dprotobuf_BUILD_TESTS=OFF \
      -Dprotobuf_BUILD_PROTOC_BINARIES=OFF -Dprotobuf_WITH_ZLIB=OFF -Dprotobuf_BUILD_LIBPROTOC=OFF
    ;;
  libphonenumber)
    # The generated metadata ships with the source; protoc is this machine's.
    # Its own tests are built (its CMake offers no switch) but not installed.
    # It looks abseil up only for the geocoder, yet links it always; abseil's
    # string_view is the standard one only from C++17 on, on both sides.
    echo 'find_package(absl REQUIRED)' >"$work/$p/absl.cmake"
    corvane_windows_cmake "$src/cpp" "$build" "$prefix" "$root" -DCMAKE_PROJECT_INCLUDE="$work/$p/absl.cmake" \
      -DCMAKE_CXX_STANDARD=17 -DUSE_BOOST=OFF -DUSE_STDMUTEX=ON \
      -DUSE_ICU_REGEXP=ON -DUSE_RE2=OFF -DBUILD_GEOCODER=OFF -DBUILD_TESTING=OFF -DREGENERATE_METADATA=OFF \
      -DBUILD_STATIC_LIB=ON -DBUILD_SHARED_LIBS=OFF -DPROTOC_BIN=/usr/bin/protoc \
      -DICU_UC_INCLUDE_DIR="$prefix/include" -DICU_UC_LIB="$prefix/lib/libicuuc.dll.a" \
      -DICU_I18N_INCLUDE_DIR="$prefix/include" -DICU_I18N_LIB="$prefix/lib/libicuin.dll.a" \
      -DPROTOBUF_INCLUDE_DIR="$prefix/include" -DPROTOBUF_LIB="$prefix/lib/libprotobuf.a"
    ;;
  abseil)
    corvane_windows_cmake "$src" "$build" "$prefix" "$root" -DCMAKE_CXX_STANDARD=17 -DABSL_PROPAGATE_CXX_STD=ON \
      -DABSL_BUILD_TESTING=OFF -DBUILD_TESTING=OFF
    ;;
  nlohmann-json3)
    corvane_windows_cmake "$src" "$build" "$prefix" "$root" -DJSON_BuildTests=OFF -DJSON_Install=ON
    ;;
  googletest)
    corvane_windows_cmake "$src" "$build" "$prefix" "$root" -Dgtest_disable_pthreads=OFF
    ;;
  esac
  cmake --build "$build" --parallel "$jobs"
  cmake --install "$build" >/dev/null
}

# Builds every package whose source could be had and is not in the prefix yet.
# Prints the prefix; the log of each package is kept beside it.
corvane_windows_prefix() {
  local root="$1" jobs="$2"
  shift 2
  local unavailable=" $* "
  local prefix
  prefix="$corvane_windows_cache/corvane-windows-$(corvane_windows_recipe_hash "$root")"
  local work="$prefix.work"
  export CORVANE_WINDOWS_PREFIX="$prefix"
  mkdir -p "$prefix/.stamps" "$prefix/.logs"
  local p start
  for p in "${corvane_windows_packages[@]}"; do
    if [ -f "$prefix/.stamps/$p" ] || [[ "$unavailable" == *" $p "* ]]; then
      continue
    fi
    start=$SECONDS
    echo "Windows prefix: building $p" >&2
    # In the background, so that set -e holds inside (a condition would lift it).
    local status=0
    (
      set -euo pipefail
      shopt -s inherit_errexit
      corvane_windows_build_package "$p" "$prefix" "$root" "$jobs" "$work"
    ) >"$prefix/.logs/$p.log" 2>&1 &
    wait $! || status=$?
    if [ "$status" -ne 0 ]; then
      echo "Windows prefix: $p failed, see $prefix/.logs/$p.log" >&2
      tail -n 30 "$prefix/.logs/$p.log" >&2
      return 1
    fi
    echo "$((SECONDS - start)) s" >"$prefix/.stamps/$p"
    rm -rf "${work:?}/$p"
  done
  rm -rf "$work"
  echo "$prefix"
}
