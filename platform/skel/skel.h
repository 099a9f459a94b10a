// The skeletal-animation runtime: atlases, skeleton data from JSON, posed skeletons, animation
// state with mixing, bounding boxes and triangle output for the renderer.
#pragma once

#include "platform/skel/animation.h"
#include "platform/skel/atlas.h"
#include "platform/skel/skel_draw.h"
#include "platform/skel/skeleton.h"
#include "platform/skel/skeleton_data.h"
