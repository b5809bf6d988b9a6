# The demo game's content: the player ship, the four stages, their music and effects. Included by
# content/CMakeLists.txt, which provides `game` (the data folder) and collects `outputs`.
# Scripts are linted before they are assembled, so a script the game would trip over breaks the
# build instead of the game.
set(demo_src ${CMAKE_CURRENT_LIST_DIR}/..)

# Sprite sheets (data/) and backgrounds (Data/), drawn by zgen in the interface palette.
set(demo_pictures
    ${game}/data/Jiki.bmp ${game}/data/Stage1.bmp ${game}/data/Stage2.bmp ${game}/data/Stage3.bmp
    ${game}/data/EndStage.bmp ${game}/Data/Stage1Bg.bmp ${game}/Data/Stage2Bg.bmp
    ${game}/Data/Stage3Bg.bmp ${game}/Data/EndStageBg.bmp)
add_custom_command(
  OUTPUT ${demo_pictures}
  COMMAND zgen ${demo_src}/interface/palette.txt ${game}/data ${game}/Data
  DEPENDS zgen ${demo_src}/interface/palette.txt
  COMMENT "Drawing the demo game's sheets and backgrounds"
  VERBATIM)
list(APPEND outputs ${demo_pictures})

# Scripts: NAME.script -> data/NAME.spt.
foreach(src ${demo_src}/player/Jiki.script ${demo_src}/stage1/Stage1Emy.script
            ${demo_src}/stage2/Stage2Emy.script ${demo_src}/stage3/Stage3Emy.script
            ${demo_src}/endstage/EndStage.script)
  get_filename_component(name ${src} NAME_WE)
  add_custom_command(OUTPUT ${game}/data/${name}.spt
    COMMAND zscript lint ${src}
    COMMAND zscript assemble ${src} ${game}/data/${name}.spt
    DEPENDS zscript ${src}
    COMMENT "Assembling data/${name}.spt"
    VERBATIM)
  list(APPEND outputs ${game}/data/${name}.spt)
endforeach()

# Maps: NAME.map -> Data/NAME.mpt.
foreach(src ${demo_src}/stage1/Stage1.map ${demo_src}/stage2/Stage2.map ${demo_src}/stage3/Stage3.map
            ${demo_src}/endstage/EndStage.map)
  get_filename_component(name ${src} NAME_WE)
  add_custom_command(OUTPUT ${game}/Data/${name}.mpt
    COMMAND zmap asm ${src} ${game}/Data/${name}.mpt
    DEPENDS zmap ${src}
    COMMENT "Assembling Data/${name}.mpt"
    VERBATIM)
  list(APPEND outputs ${game}/Data/${name}.mpt)
endforeach()

# Stage music goes to sound/ with the stage effects: stage scripts load their sounds from there.
file(GLOB demo_scores CONFIGURE_DEPENDS ${demo_src}/stagemusic/*.score)
foreach(src ${demo_scores})
  get_filename_component(name ${src} NAME_WE)
  add_custom_command(OUTPUT ${game}/sound/${name}.mid
    COMMAND zmidi ${src} -o ${game}/sound/${name}.mid
    DEPENDS zmidi ${src}
    COMMENT "Writing sound/${name}.mid"
    VERBATIM)
  list(APPEND outputs ${game}/sound/${name}.mid)
endforeach()

# Effects: the ship's into Sound/, the stages' into sound/.
foreach(pair "player/sfx;Sound" "stagesfx;sound")
  list(GET pair 0 dir)
  list(GET pair 1 dest)
  file(GLOB demo_patches CONFIGURE_DEPENDS ${demo_src}/${dir}/*.synth)
  foreach(src ${demo_patches})
    get_filename_component(file ${src} NAME)
    string(REGEX REPLACE "\\.synth$" "" name ${file})
    add_custom_command(OUTPUT ${game}/${dest}/${name}.wav
      COMMAND zwav ${src} -o ${game}/${dest}/${name}.wav
      DEPENDS zwav ${src}
      COMMENT "Writing ${dest}/${name}.wav"
      VERBATIM)
    list(APPEND outputs ${game}/${dest}/${name}.wav)
  endforeach()
endforeach()
