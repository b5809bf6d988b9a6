# The demo game's content: the player ship, the four stages, their music and effects. Included by
# content/CMakeLists.txt, which provides `game` (the data folder) and `zelvane_convert` and collects
# `outputs`.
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

# Scripts: NAME.script -> data/NAME.spt; maps: NAME.map -> Data/NAME.mpt.
zelvane_convert(data spt zscript assemble
  ${demo_src}/player/Jiki.script ${demo_src}/stage1/Stage1Emy.script ${demo_src}/stage2/Stage2Emy.script
  ${demo_src}/stage3/Stage3Emy.script ${demo_src}/endstage/EndStage.script)
zelvane_convert(Data mpt zmap asm
  ${demo_src}/stage1/Stage1.map ${demo_src}/stage2/Stage2.map ${demo_src}/stage3/Stage3.map
  ${demo_src}/endstage/EndStage.map)

# Stage music goes to sound/ with the stage effects: stage scripts load their sounds from there.
# The ship's effects go to Sound/.
file(GLOB demo_scores CONFIGURE_DEPENDS ${demo_src}/stagemusic/*.score)
zelvane_convert(sound mid zmidi -o ${demo_scores})
file(GLOB demo_patches CONFIGURE_DEPENDS ${demo_src}/stagesfx/*.synth)
zelvane_convert(sound wav zwav -o ${demo_patches})
file(GLOB demo_patches CONFIGURE_DEPENDS ${demo_src}/player/sfx/*.synth)
zelvane_convert(Sound wav zwav -o ${demo_patches})
