# The example stage of docs/authoring.md. example/ beside game/ is a copy of the demo's data folder
# whose stage 1 is the example (its sprites, script and map from this folder), so that
# `zelvane -C example` plays it first and goes on into the demo's stage 2. Included by
# content/CMakeLists.txt once every file of the data folder is in `outputs`.
set(example ${CMAKE_BINARY_DIR}/example)
set(example_src ${CMAKE_CURRENT_LIST_DIR})
file(MAKE_DIRECTORY ${example}/Data ${example}/data ${example}/Sound ${example}/sound)

set(example_outputs)
foreach(out ${outputs})
  file(RELATIVE_PATH rel ${game} ${out})
  if(rel MATCHES "^\\.\\./" OR rel STREQUAL "data/Stage1Emy.spt" OR rel STREQUAL "Data/Stage1.mpt")
    continue()
  endif()
  add_custom_command(OUTPUT ${example}/${rel}
    COMMAND ${CMAKE_COMMAND} -E copy ${out} ${example}/${rel}
    DEPENDS ${out}
    VERBATIM)
  list(APPEND example_outputs ${example}/${rel})
endforeach()

zelvane_sheet(${example}/data/Example.bmp ${example_src}/Example.sheet)
add_custom_command(OUTPUT ${example}/data/Stage1Emy.spt
  COMMAND zscript lint ${example_src}/Example.script ${zelvane_lint_sounds} --frames ${ZELVANE_FRAMES_DIR} --werror
  COMMAND zscript assemble ${example_src}/Example.script ${example}/data/Stage1Emy.spt
          --frames ${ZELVANE_FRAMES_DIR}
  DEPENDS zscript ${example_src}/Example.script ${ZELVANE_FRAMES_DIR}/Example.frames
  COMMENT "Writing the example's data/Stage1Emy.spt"
  VERBATIM)
add_custom_command(OUTPUT ${example}/Data/Stage1.mpt
  COMMAND zmap asm ${example_src}/Example.map ${example}/Data/Stage1.mpt
  DEPENDS zmap ${example_src}/Example.map ${example_src}/Example.script
  COMMENT "Writing the example's Data/Stage1.mpt"
  VERBATIM)
list(APPEND outputs ${example_outputs} ${example}/data/Stage1Emy.spt ${example}/Data/Stage1.mpt)
