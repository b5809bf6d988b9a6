// The --hitboxes overlay: every collision box that takes part in this frame's hit tests, outlined
// over the picture after the draw pass, the ship's, the enemies' and the shots' each in a colour of
// their own. It only draws; nothing of the game changes.
#pragma once

// Called by the game frame after the object list ran, when the harness asks for it.
void DrawHitBoxes();
