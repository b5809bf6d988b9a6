# The Windows program's libraries in the shape the native build finds them in, so the rest of the
# build is the same: SDL2 and SDL2_mixer DLLs from ZELVANE_WINDOWS_DEPS (built by
# scripts/windows-deps), XXH3 compiled inline from Debian's header, and empty stand-ins for what the
# Windows program has no use for (Xlib, libpng: only the content tools read PNG, FluidSynth: the songs
# are rendered to OGG at build time).
if(NOT WIN32)
  message(FATAL_ERROR "ZELVANE_WINDOWS needs the mingw-w64 toolchain (the windows preset)")
endif()
if(NOT EXISTS "${ZELVANE_WINDOWS_DEPS}/lib/libSDL2.dll.a" OR NOT EXISTS "${ZELVANE_WINDOWS_DEPS}/lib/libSDL2_mixer.dll.a")
  message(FATAL_ERROR "ZELVANE_WINDOWS_DEPS (${ZELVANE_WINDOWS_DEPS}) holds no SDL2 and SDL2_mixer: run scripts/windows-deps")
endif()

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE ${ZELVANE_WINDOWS_DEPS}/include/SDL2)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${ZELVANE_WINDOWS_DEPS}/lib/libSDL2.dll.a)
add_library(PkgConfig::SDL2_MIXER INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2_MIXER INTERFACE ${ZELVANE_WINDOWS_DEPS}/include/SDL2)
target_link_libraries(PkgConfig::SDL2_MIXER INTERFACE ${ZELVANE_WINDOWS_DEPS}/lib/libSDL2_mixer.dll.a)

# Debian's header alone, copied so that no other system header can shadow mingw's own.
set(ZELVANE_WINDOWS_XXHASH ${CMAKE_BINARY_DIR}/xxhash)
file(COPY /usr/include/xxhash.h DESTINATION ${ZELVANE_WINDOWS_XXHASH})
add_library(PkgConfig::XXHASH INTERFACE IMPORTED)
target_include_directories(PkgConfig::XXHASH INTERFACE ${ZELVANE_WINDOWS_XXHASH})
target_compile_definitions(PkgConfig::XXHASH INTERFACE XXH_INLINE_ALL)

add_library(PkgConfig::X11 INTERFACE IMPORTED)
add_library(PkgConfig::LIBPNG INTERFACE IMPORTED)
find_package(Threads REQUIRED)
set(FLUIDSYNTH_FOUND FALSE)
# UTF-8 paths and the W calls throughout; the C and C++ runtimes travel inside the program.
# localtime_r and the other re-entrant time functions, as on Linux.
add_compile_definitions(UNICODE _UNICODE _POSIX_THREAD_SAFE_FUNCTIONS)
add_link_options(-static-libgcc -static-libstdc++)
# -O2 as the native default build: GCC 12's -O3 reports false overflows inside std::vector and
# std::string.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# zelvane_windows_link(TARGET): a windowed program (no console window of its own; src/platform/win/
# attaches to the terminal it was started from) with its manifest (packaging/windows/).
function(zelvane_windows_link target)
  target_link_options(${target} PRIVATE -mwindows)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/packaging/windows/zelvane.rc)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/packaging/windows/zelvane.rc APPEND PROPERTY OBJECT_DEPENDS
    ${CMAKE_SOURCE_DIR}/packaging/windows/zelvane.manifest)
endfunction()

# The Windows file layer's own tests (tests/platform/win/), over GoogleTest built from Debian's source
# (googletest), to run under Wine: scripts/windows-test does.
function(zelvane_windows_tests)
  set(INSTALL_GTEST OFF)
  set(BUILD_GMOCK OFF)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/platform/win/*.cpp)
  add_executable(test_platform_win ${srcs})
  target_link_libraries(test_platform_win PRIVATE zelvane_platform_files GTest::gtest_main)
endfunction()
