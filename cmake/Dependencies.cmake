# Third-party code comes from Debian's packages only (scripts/install-deps.sh).
if(TARVEX_STATIC)
  set(Boost_USE_STATIC_LIBS ON)
  set(OPENSSL_USE_STATIC_LIBS TRUE)
  set(ZLIB_USE_STATIC_LIBS ON)
  set(tarvex_lib_suffix .a)
else()
  set(tarvex_lib_suffix .so)
endif()

find_package(Boost 1.81 REQUIRED COMPONENTS json url)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(fmt 9 REQUIRED)
find_package(GTest 1.12 REQUIRED)
find_package(Threads REQUIRED)

# libyaml, the C parser that Go's YAML reader was ported from; encoding's
# reader is the only user.
find_path(LIBYAML_INCLUDE_DIR yaml.h REQUIRED)
find_library(LIBYAML_LIBRARY NAMES libyaml${tarvex_lib_suffix} REQUIRED)
add_library(tarvex_libyaml INTERFACE)
target_include_directories(tarvex_libyaml SYSTEM INTERFACE ${LIBYAML_INCLUDE_DIR})
target_link_libraries(tarvex_libyaml INTERFACE ${LIBYAML_LIBRARY})
add_library(tarvex::libyaml ALIAS tarvex_libyaml)

# fmt's headers only: its implementation is compiled once, in util
# (src/util/fmt_impl.cc), so that no shared fmt is needed at run time and
# no file but that one compiles fmt's formatting engine.
add_library(tarvex_fmt INTERFACE)
target_include_directories(tarvex_fmt SYSTEM INTERFACE $<TARGET_PROPERTY:fmt::fmt,INTERFACE_INCLUDE_DIRECTORIES>)
add_library(tarvex::fmt ALIAS tarvex_fmt)
