# The codec libraries behind the compressions beyond the toolkit's own, one imported target each:
#   pxcodec::zlib     zlib: Deflate, streaming (inflate a strip a piece at a time)
#   pxcodec::deflate  libdeflate: Deflate, whole buffers in one call
#   pxcodec::jpeg     libjpeg-turbo through the libjpeg 6.2 API (8-bit samples)
#   pxcodec::zstd     libzstd
#   pxcodec::lzma     liblzma (xz-utils)
#   pxcodec::webp     libwebp
# and pxtif_codec_libraries, all of them, which the filter links privately: its headers see them,
# nothing it installs names them.
#
# Linux takes Debian's -dev packages (scripts/packages.sh; the x86 build their :i386 forms, which
# the compiler's -m32 search paths find). Windows links every one statically into PXTIF60N.dll:
# zlib from libz-mingw-w64-dev, the others from the prefixes that scripts/windows_codec_libs.sh
# builds from Debian's source packages of the same versions (PXTIF_CODEC_PREFIX_PATH, or asked of
# the script).
set(PXTIF_CODEC_PREFIX_PATH "" CACHE STRING
    "Windows: the install prefixes of the codec libraries (default: asks scripts/windows_codec_libs.sh)")

if(WIN32)
  set(codec_prefixes "${PXTIF_CODEC_PREFIX_PATH}")
  if(NOT codec_prefixes)
    # Asked at every configure, so that new Debian versions bring their own prefixes; a cache hit
    # takes the script a moment and needs no root.
    execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows_codec_libs.sh OUTPUT_VARIABLE codec_prefixes
                    RESULT_VARIABLE built OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT built EQUAL 0)
      message(FATAL_ERROR "The Windows build links the codec libraries that scripts/windows_codec_libs.sh "
                          "builds; run it as root once")
    endif()
  endif()
  # The toolchain looks for libraries only under its find root; the prefixes become roots of it.
  list(APPEND CMAKE_FIND_ROOT_PATH ${codec_prefixes})
  # New prefixes (Debian's versions moved on) are searched afresh, not answered from the cache.
  if(NOT codec_prefixes STREQUAL PXTIF_CODEC_PREFIXES_SEARCHED)
    foreach(name ZLIB DEFLATE JPEG ZSTD LZMA WEBP)
      unset(PXTIF_${name}_INCLUDE_DIR CACHE)
      unset(PXTIF_${name}_LIBRARY CACHE)
    endforeach()
    set(PXTIF_CODEC_PREFIXES_SEARCHED "${codec_prefixes}" CACHE INTERNAL "")
  endif()
endif()

# pxtif_codec_library(NAME HEADER header LIBRARY names... PACKAGE debian-package [DEFINES defs...])
function(pxtif_codec_library name)
  cmake_parse_arguments(C "" "HEADER;PACKAGE" "LIBRARY;DEFINES" ${ARGN})
  string(TOUPPER ${name} upper)
  if(WIN32)
    # Static archives only: an import library would make the DLL import the codec's own DLL.
    set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
    set(where "scripts/windows_codec_libs.sh (or Debian's libz-mingw-w64-dev for zlib)")
  else()
    set(where "Debian's ${C_PACKAGE} (scripts/packages.sh)")
  endif()
  find_path(PXTIF_${upper}_INCLUDE_DIR ${C_HEADER})
  find_library(PXTIF_${upper}_LIBRARY NAMES ${C_LIBRARY})
  if(NOT PXTIF_${upper}_INCLUDE_DIR OR NOT PXTIF_${upper}_LIBRARY)
    message(FATAL_ERROR "${name}: ${C_HEADER} or its library not found; it comes from ${where}")
  endif()
  add_library(pxcodec::${name} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(pxcodec::${name} PROPERTIES IMPORTED_LOCATION ${PXTIF_${upper}_LIBRARY}
                        INTERFACE_INCLUDE_DIRECTORIES ${PXTIF_${upper}_INCLUDE_DIR})
  if(C_DEFINES)
    set_target_properties(pxcodec::${name} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${C_DEFINES}")
  endif()
  message(STATUS "pxcodec::${name}: ${PXTIF_${upper}_LIBRARY}")
endfunction()

pxtif_codec_library(zlib HEADER zlib.h LIBRARY z PACKAGE zlib1g-dev)
pxtif_codec_library(deflate HEADER libdeflate.h LIBRARY deflate PACKAGE libdeflate-dev)
pxtif_codec_library(jpeg HEADER jpeglib.h LIBRARY jpeg PACKAGE libjpeg62-turbo-dev)
pxtif_codec_library(zstd HEADER zstd.h LIBRARY zstd PACKAGE libzstd-dev)
# A static liblzma on Windows: without LZMA_API_STATIC its header declares every function dllimport.
if(WIN32)
  set(lzma_defines LZMA_API_STATIC)
endif()
pxtif_codec_library(lzma HEADER lzma.h LIBRARY lzma PACKAGE liblzma-dev DEFINES ${lzma_defines})
pxtif_codec_library(webp HEADER webp/decode.h LIBRARY webp PACKAGE libwebp-dev)

add_library(pxtif_codec_libraries INTERFACE)
target_link_libraries(pxtif_codec_libraries INTERFACE pxcodec::zlib pxcodec::deflate pxcodec::jpeg pxcodec::zstd
                                                      pxcodec::lzma pxcodec::webp)
