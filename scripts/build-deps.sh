#!/usr/bin/env bash
# Cross-builds the libraries Debian does not ship for mingw (OpenSSL, libcurl, jsoncpp, minizip)
# from Debian's own source packages into a cache folder outside the checkout, and prints that folder.
# The folder is keyed by this recipe, the architecture and the source versions, so later runs reuse it.
#   scripts/build-deps.sh [x86_64|i686]     (default x86_64)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache_root=${VELKARO_DEPS_CACHE:-/var/cache/velkaro-deps}
arch=${1:-x86_64}
case "$arch" in
    i686) host=i686-w64-mingw32 openssl_target="mingw" ;;
    x86_64) host=x86_64-w64-mingw32 openssl_target="mingw64" ;;
    *) echo "build-deps: unknown architecture $arch" >&2; exit 2 ;;
esac
jobs=$(nproc)
sources=(openssl curl libjsoncpp zlib)

log() { echo "[deps $arch] $*" >&2; }

ensure_deb_src() {
    local list=/etc/apt/sources.list.d/velkaro-src.sources
    [ -f "$list" ] && return 0
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$list"
    else
        grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >/etc/apt/sources.list.d/velkaro-src.list
        : >"$list"
    fi
    apt-get update -q >&2
}

# Every version the archive lists, newest first: a mirror may lack the newest one's files.
source_versions() {
    apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -rV | uniq | tr '\n' ' '
}

mkdir -p "$cache_root"
# Concurrent builds wait for one another instead of building into the same folder.
exec 9>"$cache_root/.lock-$arch"
flock 9

ensure_deb_src
versions=""
for s in "${sources[@]}"; do
    v=$(source_versions "$s")
    if [ -z "$v" ]; then
        apt-get update -q >&2
        v=$(source_versions "$s")
    fi
    [ -n "$v" ] || { log "no source package for $s"; exit 1; }
    versions="$versions $s=$v"
done
key=$( (cat "${BASH_SOURCE[0]}"; echo "$arch $versions"; ${host}-gcc-posix --version | head -n 1) | sha256sum | cut -c1-16)
prefix="$cache_root/$arch-$key"
if [ -f "$prefix/.complete" ]; then
    log "reusing $prefix"
    echo "$prefix"
    exit 0
fi

start=$(date +%s)
work=$(mktemp -d "${TMPDIR:-/tmp}/velkaro-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix"
cd "$work"
used=""
for s in "${sources[@]}"; do
    fetched=""
    for v in $(source_versions "$s"); do
        log "fetching $s $v"
        if apt-get source -q --download-only "$s=$v" >&2; then
            fetched=$v
            break
        fi
        rm -f ./*"${v#*:}"*
    done
    [ -n "$fetched" ] || { log "could not fetch any version of $s"; exit 1; }
    used="$used $s=$fetched"
done
for dsc in *.dsc; do
    dpkg-source --no-check -x "$dsc" >&2
done

export CC=${host}-gcc-posix CXX=${host}-g++-posix AR=${host}-ar RANLIB=${host}-ranlib

log "building OpenSSL"
(
    cd openssl-*/
    # Debian's pic.patch makes the 32-bit x86 assembler modules reach their data through ELF's global offset table,
    # which COFF cannot represent (BFD_RELOC_386_GOTPC); Windows code is not position-independent that way, so the
    # 32-bit build takes those modules as upstream writes them (AES-NI, SHA and GHASH in assembler for TLS).
    if [ "$arch" = i686 ]; then
        patch -R -p1 --quiet <debian/patches/pic.patch >&2
    fi
    # Only what TLS 1.2/1.3, RSA and AES need: every algorithm left out is compile time saved on a 2-core machine.
    ./Configure $openssl_target --cross-compile-prefix= no-shared no-tests no-module no-legacy no-engine no-async \
        no-aria no-bf no-blake2 no-camellia no-cast no-cms no-comp no-ct no-dsa no-dtls no-ec2m no-gost no-idea \
        no-md4 no-mdc2 no-ocb no-rc2 no-rc4 no-rc5 no-rmd160 no-scrypt no-seed no-siphash no-siv no-sm2 no-sm3 \
        no-sm4 no-srp no-srtp no-ts no-whirlpool no-ssl3 \
        --prefix="$prefix" --libdir=lib >&2
    make -j"$jobs" build_libs >&2
    make install_dev >&2
)

log "building libcurl"
(
    cd curl-*/
    [ -x configure ] || autoreconf -fi >&2
    LIBS="-lcrypt32 -lws2_32 -lgdi32 -lbcrypt -ladvapi32 -luser32" \
        ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static \
        --with-openssl="$prefix" --with-zlib \
        --disable-ldap --disable-ldaps --disable-rtsp --disable-dict --disable-telnet --disable-tftp \
        --disable-pop3 --disable-imap --disable-smtp --disable-gopher --disable-mqtt --disable-manual \
        --without-libpsl --without-brotli --without-zstd --without-libidn2 --without-nghttp2 \
        --without-ngtcp2 --without-nghttp3 --without-librtmp --without-libssh2 --without-libssh >&2
    make -j"$jobs" -C lib >&2
    make -C lib install >&2
    make -C include install >&2
)

log "building jsoncpp"
(
    cd libjsoncpp-*/ 2>/dev/null || cd jsoncpp-*/
    cmake -S . -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/toolchain-$arch-mingw.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF -DJSONCPP_WITH_TESTS=OFF \
        -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF \
        -DJSONCPP_WITH_CMAKE_PACKAGE=OFF >&2
    cmake --build build -j "$jobs" >&2
    cmake --install build >&2
)

log "building minizip"
(
    cd zlib-*/contrib/minizip
    mkdir -p "$prefix/include/minizip"
    for f in unzip ioapi iowin32; do
        $CC -O2 -c "$f.c" -o "$work/$f.o" >&2
    done
    ${host}-ar rcs "$prefix/lib/libminizip.a" "$work/unzip.o" "$work/ioapi.o" "$work/iowin32.o"
    cp unzip.h ioapi.h iowin32.h crypt.h "$prefix/include/minizip/"
)

echo "$used" >"$prefix/.versions"
touch "$prefix/.complete"
log "built in $(($(date +%s) - start)) s into $prefix"
echo "$prefix"
