#!/usr/bin/env bash
# Cross-builds the libraries the Windows program links (SDL2, libpng, libzip,
# Dear ImGui with stb, GoogleTest, Google Benchmark; fmt as headers only) from
# Debian's source packages of the versions the Linux build uses, with the
# mingw-w64 g++. The result goes to a folder outside the checkout named after
# the versions and this script, and is reused while they match. Prints the
# folder on its last line.
#   QUILLON_WINDOWS_DEPS  cache root (default /var/cache/quillon/windows-deps)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
toolchain=$here/toolchain.cmake
triplet=x86_64-w64-mingw32
root=${QUILLON_WINDOWS_DEPS:-/var/cache/quillon/windows-deps}
jobs=$(nproc)

# The Linux build's development packages; each is built from its source
# package at the Linux package's source version.
binaries=(libsdl2-dev libpng-dev libzip-dev libgtest-dev libbenchmark-dev libimgui-dev libstb-dev libfmt-dev)
declare -A wanted=()
for binary in "${binaries[@]}"; do
  line=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$binary" 2>/dev/null) ||
    { echo "windows deps: $binary is not installed; run scripts/setup.sh" >&2; exit 1; }
  wanted[${line% *}]=${line#* }
done
zlib_version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)
compiler_version=$($triplet-g++-posix --version | head -n1)

key=$( {
  for package in $(printf '%s\n' "${!wanted[@]}" | sort); do echo "$package=${wanted[$package]}"; done
  echo "zlib=$zlib_version"; echo "$compiler_version"; cat "$0" "$toolchain"
} | sha256sum | cut -c1-16)
prefix=$root/$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

# One build at a time for a key; a build that failed part way resumes after
# the last library it finished.
mkdir -p "$root"
exec 9>"$root/.lock-$key"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
work=$root/.build-$key
stage=$work/prefix
mkdir -p "$stage/lib/pkgconfig" "$stage/include" "$work/src"
rm -rf "$work/src" && mkdir -p "$work/src"
log=$work/log
trap 'echo "windows deps: failed; the log is $log" >&2' ERR
echo "windows deps: building into $prefix (log: $log)" >&2

# Debian may have replaced the Linux build's exact source version by a newer
# revision of the same upstream release (a security update); take the newest
# revision of that release it still offers.
sources=$root/sources
fetch() {
  local package=$1 version=$2 upstream candidates candidate
  upstream=${version%-*}
  candidates=$( { echo "$version"; apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV; } |
    awk -v up="$upstream" '{ v = $0; sub(/-[^-]*$/, "", v) } v == up && !seen[$0]++')
  for candidate in $candidates; do
    local fetched=$sources/$package=$candidate
    if [ ! -f "$fetched/.complete" ]; then
      rm -rf "$fetched" && mkdir -p "$fetched"
      (cd "$fetched" && apt-get source -q "$package=$candidate" >>"$log.$package" 2>&1) || continue
      touch "$fetched/.complete"
    fi
    [ "$candidate" = "$version" ] || echo "windows deps: $package $version is gone from Debian; built $candidate" >&2
    echo "$package=$candidate" >"$work/src/$package.version"
    ln -s "$(find "$fetched" -mindepth 1 -maxdepth 1 -type d | head -n1)" "$work/src/$package"
    return 0
  done
  echo "windows deps: cannot fetch the source of $package $version (see $log.$package)" >&2
  return 1
}
source_dir() { echo "$work/src/$1"; }

cmake_build() {
  local name=$1 dir=$2; shift 2
  [ -f "$work/done-$name" ] && return 0
  echo "windows deps: $name" >&2
  rm -rf "$work/build-$name"
  cmake -S "$dir" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQUILLON_WINDOWS_DEPS_PREFIX="$stage" \
    -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF "$@" >>"$log" 2>&1
  cmake --build "$work/build-$name" -j "$jobs" >>"$log" 2>&1
  cmake --install "$work/build-$name" >>"$log" 2>&1
  touch "$work/done-$name"
}

fetches=()
for package in "${!wanted[@]}"; do fetch "$package" "${wanted[$package]}" & fetches+=($!); done
for fetch_job in "${fetches[@]}"; do wait "$fetch_job"; done
cat "$work"/src/*.version | sort >"$stage/versions.txt"

# zlib is Debian's own mingw-w64 build (libz-mingw-w64-dev).
zlib_dir=/usr/$triplet

cmake_build libpng "$(source_dir libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$zlib_dir" -DCMAKE_POLICY_DEFAULT_CMP0074=NEW
cmake_build libzip "$(source_dir libzip)" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
  -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
cmake_build sdl2 "$(source_dir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_STATIC_PIC=OFF
cmake_build googletest "$(source_dir googletest)" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
cmake_build benchmark "$(source_dir benchmark)" -DGIT_VERSION="${wanted[benchmark]%-*}" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
  -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF

# Dear ImGui as Debian builds it (the core, imgui_stdlib), with stb's rect
# packer and TrueType rasteriser from Debian's stb instead of the bundled copies.
echo "windows deps: imgui" >&2
imgui=$(source_dir imgui)
stb=$(source_dir libstb)
mkdir -p "$work/build-imgui" "$stage/include/imgui" "$stage/include/stb"
cp "$stb/stb_rect_pack.h" "$stb/stb_truetype.h" "$stage/include/stb/"
cp "$imgui"/*.h "$imgui"/misc/cpp/*.h "$stage/include/imgui/"
printf '#define STB_RECT_PACK_IMPLEMENTATION\n#include <stb/stb_rect_pack.h>\n#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb/stb_truetype.h>\n' \
  >"$work/build-imgui/stb.c"
imgui_objects=()
for file in "$imgui"/imgui.cpp "$imgui"/imgui_draw.cpp "$imgui"/imgui_tables.cpp "$imgui"/imgui_widgets.cpp \
  "$imgui"/imgui_demo.cpp "$imgui"/misc/cpp/imgui_stdlib.cpp "$work/build-imgui/stb.c"; do
  object=$work/build-imgui/$(basename "$file").o
  compiler=$triplet-g++-posix
  [[ $file == *.c ]] && compiler=$triplet-gcc-posix
  $compiler -O2 -I"$imgui" -I"$stage/include" \
    -DIMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION -DIMGUI_STB_RECT_PACK_FILENAME='<stb/stb_rect_pack.h>' \
    -DIMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION -DIMGUI_STB_TRUETYPE_FILENAME='<stb/stb_truetype.h>' \
    -c "$file" -o "$object" >>"$log" 2>&1 &
  imgui_objects+=("$object")
done
wait
$triplet-gcc-ar-posix rcs "$stage/lib/libimgui.a" "${imgui_objects[@]}"
cat >"$stage/lib/pkgconfig/imgui.pc" <<EOF
prefix=$prefix
Name: imgui
Description: Dear ImGui
Version: ${wanted[imgui]%%+*}
Libs: -L\${prefix}/lib -limgui
Cflags: -I\${prefix}/include/imgui
EOF

# fmt as headers only, as fmt::fmt for find_package.
echo "windows deps: fmt" >&2
fmt=$(source_dir fmtlib)
cp -r "$fmt/include/fmt" "$stage/include/"
mkdir -p "$stage/lib/cmake/fmt"
cat >"$stage/lib/cmake/fmt/fmt-config.cmake" <<'EOF'
if(NOT TARGET fmt::fmt)
  add_library(fmt::fmt INTERFACE IMPORTED)
  set_target_properties(fmt::fmt PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include"
    INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
endif()
EOF
echo "set(PACKAGE_VERSION ${wanted[fmtlib]%%+*})
set(PACKAGE_VERSION_COMPATIBLE TRUE)" >"$stage/lib/cmake/fmt/fmt-config-version.cmake"

# pkg-config files for static linking: the system libraries each needs go in Libs
# (CMake's pkg_check_modules reads no Libs.private).
rm -f "$stage"/lib/pkgconfig/{sdl2,libpng,libpng16,libzip}.pc
cat >"$stage/lib/pkgconfig/sdl2.pc" <<EOF
prefix=$prefix
Name: sdl2
Description: Simple DirectMedia Layer (static)
Version: ${wanted[libsdl2]%%+*}
Libs: -L\${prefix}/lib -lSDL2 -lm -lkernel32 -luser32 -lgdi32 -lwinmm -limm32 -lole32 -loleaut32 -lversion -luuid -ladvapi32 -lsetupapi -lshell32
Cflags: -I\${prefix}/include/SDL2 -I\${prefix}/include -D_REENTRANT
EOF
cat >"$stage/lib/pkgconfig/libpng.pc" <<EOF
prefix=$prefix
Name: libpng
Description: PNG library (static)
Version: ${wanted[libpng1.6]%%-*}
Requires: zlib
Libs: -L\${prefix}/lib -lpng16
Cflags: -I\${prefix}/include/libpng16
EOF
cat >"$stage/lib/pkgconfig/libzip.pc" <<EOF
prefix=$prefix
Name: libzip
Description: library for handling zip archives (static)
Version: ${wanted[libzip]%%-*}
Requires: zlib
Libs: -L\${prefix}/lib -lzip -lbcrypt -ladvapi32
Cflags: -I\${prefix}/include -DZIP_STATIC
EOF

# The .pc files name the final folder; move the stage there in one step.
rm -rf "$prefix"
mv "$stage" "$prefix"
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
