# The demo game's content: the player ship, the four stages, their music and effects. Included by
# content/CMakeLists.txt, which provides `game` (the data folder) and `zelvane_convert` and collects
# `outputs`.
set(demo_src ${CMAKE_CURRENT_LIST_DIR}/..)

# Sprite sheets (data/), packed from each folder's sprites/ by its NAME.sheet list, and backgrounds
# (Data/). A background's PNG is its 2400-row loop; the bitmap starts with a copy of the loop's first
# 240 rows so the game's background draw wraps.
zelvane_sheet(${game}/data/Jiki.bmp ${demo_src}/player/Jiki.sheet)
foreach(stage Stage1:stage1 Stage2:stage2 Stage3:stage3 EndStage:endstage)
  string(REPLACE ":" ";" parts ${stage})
  list(GET parts 0 name)
  list(GET parts 1 folder)
  zelvane_sheet(${game}/data/${name}.bmp ${demo_src}/${folder}/${name}.sheet)
  zelvane_picture(${game}/Data/${name}Bg.bmp ${demo_src}/${folder}/${name}Bg.png --wrap 240)
endforeach()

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
