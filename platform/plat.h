// The platform layer's public interface. Engine code includes this (and plat_test.h in tests).
#pragma once

#include "platform/types.h"
#include "platform/sys/sys.h"
#include "platform/sys/tcp.h"
#include "platform/text/encoding.h"
#include "platform/files/files.h"
#include "platform/gfx/image.h"
#include "platform/gfx/raster.h"
#include "platform/gfx/filters.h"
#include "platform/display/display.h"
#include "platform/input/input.h"
#include "platform/text/font.h"
#include "platform/text/text_input.h"
#include "platform/audio/audio.h"
#include "platform/video/movie.h"
