# The demo game's content: the player ship, the four stages, their music and effects. Included by
# content/CMakeLists.txt, which provides `game` (the data folder) and `zelvane_convert` and collects
# `outputs`.
set(demo_src ${CMAKE_CURRENT_LIST_DIR}/..)

# The ship's sheet and script; each stage from its folder by zelvane_stage (content/stage.cmake).
zelvane_sheet(${game}/data/Jiki.bmp ${demo_src}/player/Jiki.sheet)
zelvane_convert(data spt zscript assemble ${demo_src}/player/Jiki.script)
zelvane_stage(Stage1 1 ${demo_src}/stage1)
zelvane_stage(Stage2 2 ${demo_src}/stage2)
zelvane_stage(Stage3 3 ${demo_src}/stage3)
zelvane_stage(EndStage 4 ${demo_src}/endstage)

# The music and effects the demo's stages share go to sound/: stage scripts load their sounds from
# there. The ship's effects go to Sound/.
file(GLOB demo_scores CONFIGURE_DEPENDS ${demo_src}/stagemusic/*.score)
zelvane_convert(sound mid zmidi -o ${demo_scores})
file(GLOB demo_patches CONFIGURE_DEPENDS ${demo_src}/stagesfx/*.synth)
zelvane_convert(sound wav zwav -o ${demo_patches})
file(GLOB demo_patches CONFIGURE_DEPENDS ${demo_src}/player/sfx/*.synth)
zelvane_convert(Sound wav zwav -o ${demo_patches})
