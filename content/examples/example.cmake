# The example stage of docs/authoring.md. example/ beside game/ is a copy of the demo's data folder
# whose stage 1 is the example (its sprites, script and map from this folder), so that
# `zelvane -C example` plays it first and goes on into the demo's stage 2. Included by
# content/CMakeLists.txt once every file of the data folder is in `outputs`.
set(example ${CMAKE_BINARY_DIR}/example)
set(example_src ${CMAKE_CURRENT_LIST_DIR})
file(MAKE_DIRECTORY ${example}/Data ${example}/data ${example}/Sound ${example}/sound)

zelvane_stage_slot(1 example_script example_map)
set(example_outputs)
foreach(out ${outputs})
  file(RELATIVE_PATH rel ${game} ${out})
  if(rel MATCHES "^\\.\\./" OR rel STREQUAL "${example_script}" OR rel STREQUAL "${example_map}")
    continue()
  endif()
  add_custom_command(OUTPUT ${example}/${rel}
    COMMAND ${CMAKE_COMMAND} -E copy ${out} ${example}/${rel}
    DEPENDS ${out}
    VERBATIM)
  list(APPEND example_outputs ${example}/${rel})
endforeach()
list(APPEND outputs ${example_outputs})

zelvane_stage(Example 1 ${example_src} DATA ${example})
