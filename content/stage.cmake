# zelvane_stage(NAME SLOT FOLDER [DATA DIR]): one stage from its own folder into a data folder, DIR
# (the game's, `game`, unless given). SLOT is the stage the game sets up from these files, as
# `--stage` counts them: 1, 2, 3, or 4 for the end stage. From FOLDER:
#   NAME.sheet and the sprites it lists  -> data/NAME.bmp, and NAME.frames for the scripts
#   NAMEBg.png, when there                 -> Data/NAMEBg.bmp (a 2400-row loop, see demo.cmake)
#   the one *.script                       -> data/Stage<SLOT>Emy.spt (data/EndStage.spt for 4)
#   the one *.map                          -> Data/Stage<SLOT>.mpt (Data/EndStage.mpt for 4)
#   sfx/*.synth, music/*.score             -> sound/FILE.wav, sound/FILE.mid
# The script is linted against the shared sound folders and the stage's own sfx/ and music/. Every
# stage's sounds land in the one sound/ folder, so two stages may not both make a file of one name:
# cmake stops at the second rule for it. Included by content/CMakeLists.txt after zelvane_convert.

# The files a stage slot is read from, relative to the data folder.
function(zelvane_stage_slot slot script_var map_var)
  if(slot STREQUAL "4")
    set(base EndStage)
    set(script data/EndStage.spt)
  elseif(slot MATCHES "^[123]$")
    set(base Stage${slot})
    set(script data/Stage${slot}Emy.spt)
  else()
    message(FATAL_ERROR "zelvane_stage: slot '${slot}' is not 1, 2, 3 or 4")
  endif()
  set(${script_var} ${script} PARENT_SCOPE)
  set(${map_var} Data/${base}.mpt PARENT_SCOPE)
endfunction()

# The one file of FOLDER whose name ends in EXT.
function(zelvane_stage_one out folder ext)
  file(GLOB found CONFIGURE_DEPENDS ${folder}/*.${ext})
  list(LENGTH found n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "zelvane_stage: ${folder} holds ${n} .${ext} files; a stage folder holds one")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(zelvane_stage name slot folder)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "DATA" "")
  set(dir ${game})
  if(arg_DATA)
    set(dir ${arg_DATA})
  endif()
  zelvane_stage_slot(${slot} script_out map_out)
  zelvane_stage_one(script_src ${folder} script)
  zelvane_stage_one(map_src ${folder} map)
  file(MAKE_DIRECTORY ${dir}/Data ${dir}/data ${dir}/sound)

  zelvane_sheet(${dir}/data/${name}.bmp ${folder}/${name}.sheet)
  if(EXISTS ${folder}/${name}Bg.png)
    zelvane_picture(${dir}/Data/${name}Bg.bmp ${folder}/${name}Bg.png --wrap 240)
  endif()

  # The stage's own sounds, and the folders its script's lint looks in.
  set(lint_sounds ${zelvane_lint_sounds})
  foreach(kind sfx:synth:wav:zwav music:score:mid:zmidi)
    string(REPLACE ":" ";" parts ${kind})
    list(GET parts 0 sub)
    list(GET parts 1 ext)
    list(GET parts 2 out_ext)
    list(GET parts 3 tool)
    list(APPEND lint_sounds --sounds ${folder}/${sub})
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/${sub}/*.${ext})
    foreach(src ${sources})
      get_filename_component(file ${src} NAME)
      string(REGEX REPLACE "\\.[^.]*$" "" sound ${file})
      file(RELATIVE_PATH shown ${CMAKE_BINARY_DIR} ${dir}/sound/${sound}.${out_ext})
      add_custom_command(OUTPUT ${dir}/sound/${sound}.${out_ext}
        COMMAND ${tool} ${src} -o ${dir}/sound/${sound}.${out_ext}
        DEPENDS ${tool} ${src}
        COMMENT "Writing ${shown}"
        VERBATIM)
      list(APPEND outputs ${dir}/sound/${sound}.${out_ext})
    endforeach()
  endforeach()

  file(RELATIVE_PATH shown ${CMAKE_BINARY_DIR} ${dir}/${script_out})
  # The lint's warnings are errors here; beside the binary the assembler writes its routine names.
  add_custom_command(OUTPUT ${dir}/${script_out} ${dir}/${script_out}.names
    COMMAND zscript lint ${script_src} ${lint_sounds} --frames ${ZELVANE_FRAMES_DIR} --werror
    COMMAND zscript assemble ${script_src} ${dir}/${script_out} --frames ${ZELVANE_FRAMES_DIR}
    DEPENDS zscript ${script_src} ${ZELVANE_FRAME_TABLES}
    COMMENT "Writing ${shown}"
    VERBATIM)
  # zmap takes the routine names from the script the map names.
  file(RELATIVE_PATH shown ${CMAKE_BINARY_DIR} ${dir}/${map_out})
  add_custom_command(OUTPUT ${dir}/${map_out}
    COMMAND zmap asm ${map_src} ${dir}/${map_out}
    DEPENDS zmap ${map_src} ${script_src}
    COMMENT "Writing ${shown}"
    VERBATIM)
  list(APPEND outputs ${dir}/${script_out} ${dir}/${map_out})
  set(outputs ${outputs} PARENT_SCOPE)
  set(ZELVANE_FRAME_TABLES ${ZELVANE_FRAME_TABLES} PARENT_SCOPE)
endfunction()
