# The browser build's libraries in the shape the native build finds them in, so the rest of the build
# is the same: SDL2 and SDL2_mixer from ZELVANE_WEB_DEPS (built by scripts/web-deps), XXH3 compiled
# inline from Debian's header, and empty stand-ins for what the browser has no use for (Xlib, libpng,
# FluidSynth: the songs are rendered to OGG at build time, threads).
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "ZELVANE_WEB needs the Emscripten toolchain (emcmake cmake ...)")
endif()
if(NOT EXISTS "${ZELVANE_WEB_DEPS}/lib/libSDL2.a" OR NOT EXISTS "${ZELVANE_WEB_DEPS}/lib/libSDL2_mixer.a")
  message(FATAL_ERROR "ZELVANE_WEB_DEPS (${ZELVANE_WEB_DEPS}) holds no SDL2 and SDL2_mixer: run scripts/web-deps")
endif()

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE ${ZELVANE_WEB_DEPS}/include/SDL2)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${ZELVANE_WEB_DEPS}/lib/libSDL2.a)
add_library(PkgConfig::SDL2_MIXER INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2_MIXER INTERFACE ${ZELVANE_WEB_DEPS}/lib/libSDL2_mixer.a)
target_include_directories(PkgConfig::SDL2_MIXER INTERFACE ${ZELVANE_WEB_DEPS}/include/SDL2)

# Debian's header alone, copied so that no other system header can shadow Emscripten's own.
set(ZELVANE_WEB_XXHASH ${CMAKE_BINARY_DIR}/xxhash)
file(COPY /usr/include/xxhash.h DESTINATION ${ZELVANE_WEB_XXHASH})
add_library(PkgConfig::XXHASH INTERFACE IMPORTED)
target_include_directories(PkgConfig::XXHASH INTERFACE ${ZELVANE_WEB_XXHASH})
target_compile_definitions(PkgConfig::XXHASH INTERFACE XXH_INLINE_ALL)

add_library(PkgConfig::X11 INTERFACE IMPORTED)
add_library(PkgConfig::LIBPNG INTERFACE IMPORTED)
add_library(Threads::Threads INTERFACE IMPORTED)
set(FLUIDSYNTH_FOUND FALSE)
add_compile_definitions(ZELVANE_WEB=1)

# zelvane_web_link(TARGET): the game as zelvane.js and zelvane.wasm. The data folder is packed apart
# (scripts/web, Emscripten's file packager: game.js and game.data, preloaded at /game), so that one
# program serves the page and its test page with their different data.
set(ZELVANE_WEB_JS_FUNCS ${CMAKE_BINARY_DIR}/web-js-funcs.json)
file(WRITE ${ZELVANE_WEB_JS_FUNCS} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
# What is never on the call stack while a save waits, so ASYNCIFY need not be able to unwind it (a
# quarter of the program's size less): SDL2 (its Emscripten video driver included), SDL2_mixer and
# its decoders. They call into the game only to mix sound (the music hook and the gain effects), which
# never saves; the saves run from the frame step, below no SDL function; and SDL's own sleeps are
# turned off (web_backend.cpp).
set(ZELVANE_WEB_NO_UNWIND ${CMAKE_BINARY_DIR}/web-no-unwind.json)
file(WRITE ${ZELVANE_WEB_NO_UNWIND}
  "[\"SDL_*\", \"Emscripten_*\", \"Mix_*\", \"music_*\", \"OGG_*\", \"WAV_*\", \"stb_vorbis*\", \"vorbis*\"]\n")
function(zelvane_web_link target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
    -sINVOKE_RUN=0 -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1
    # A save waits for IndexedDB inside the frame step (web_backend.cpp's one wait): the program is
    # unwound to the page meanwhile and rewound after. The room for its saved call stack is ample.
    -sASYNCIFY=1 -sASYNCIFY_IMPORTS=[WaitForStoredUserFolder] -sASYNCIFY_STACK_SIZE=65536
    -sASYNCIFY_REMOVE=@${ZELVANE_WEB_NO_UNWIND}
    -sEXPORTED_RUNTIME_METHODS=[callMain,FS,IDBFS,addRunDependency,removeRunDependency]
    # SDL2's audio and main-loop code call these from inline JavaScript; named in a file, since a
    # '$' would not survive the shell.
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${ZELVANE_WEB_JS_FUNCS}
    -lidbfs.js
    --pre-js ${CMAKE_SOURCE_DIR}/web/pre.js)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js)
endfunction()
