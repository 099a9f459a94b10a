// Skeleton sprites (kind 3) drawn by CSpine: the wrapper behind the sprite's skeleton seam.
#pragma once

#include "media/sprite/sprite_skeleton.h"

// A new CSpine-backed skeleton for a sprite; installed in g_SpriteSkeletonFactory by the media
// layer's seams.
ISpriteSkeleton* CreateSpineSkeleton();
