# Imports the cross-built libraries from the dependency cache (scripts/build-deps.sh) and the ones Debian
# ships for mingw (zlib, stb_image, GoogleTest sources).
set(VELKARO_DEPS_DIR "" CACHE PATH "Prefix of the cross-built OpenSSL, libcurl, jsoncpp and minizip")
option(VELKARO_BUILD_TESTS "Build the test executables" ON)

if(NOT VELKARO_DEPS_DIR OR NOT EXISTS "${VELKARO_DEPS_DIR}/.complete")
    message(FATAL_ERROR "VELKARO_DEPS_DIR must name a finished dependency build (scripts/build-deps.sh)")
endif()

function(velkaro_import_static name file)
    add_library(${name} STATIC IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${file}")
endfunction()

find_library(ZLIB_STATIC NAMES libz.a z REQUIRED)
velkaro_import_static(dep::zlib "${ZLIB_STATIC}")

velkaro_import_static(dep::crypto "${VELKARO_DEPS_DIR}/lib/libcrypto.a")
set_target_properties(dep::crypto PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${VELKARO_DEPS_DIR}/include"
    INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;bcrypt;advapi32;user32;gdi32")
velkaro_import_static(dep::ssl "${VELKARO_DEPS_DIR}/lib/libssl.a")
set_target_properties(dep::ssl PROPERTIES INTERFACE_LINK_LIBRARIES "dep::crypto")

velkaro_import_static(dep::curl "${VELKARO_DEPS_DIR}/lib/libcurl.a")
set_target_properties(dep::curl PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${VELKARO_DEPS_DIR}/include"
    INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
    INTERFACE_LINK_LIBRARIES "dep::ssl;dep::zlib;ws2_32;crypt32;wldap32;bcrypt")

velkaro_import_static(dep::jsoncpp "${VELKARO_DEPS_DIR}/lib/libjsoncpp.a")
set_target_properties(dep::jsoncpp PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${VELKARO_DEPS_DIR}/include")

velkaro_import_static(dep::minizip "${VELKARO_DEPS_DIR}/lib/libminizip.a")
set_target_properties(dep::minizip PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${VELKARO_DEPS_DIR}/include/minizip"
    INTERFACE_LINK_LIBRARIES dep::zlib)

# stb_image is header-only; only its own folder is added, never the host's /usr/include.
add_library(dep::stb INTERFACE IMPORTED GLOBAL)
set_target_properties(dep::stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES /usr/include/stb)

if(VELKARO_BUILD_TESTS)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    target_compile_options(gtest PRIVATE -w)
    target_compile_options(gtest_main PRIVATE -w)
endif()
