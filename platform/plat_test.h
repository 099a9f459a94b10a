// Test hooks of the platform layer: in-process controls for unit tests and headless runs.
#pragma once

#include "platform/plat.h"
#include "platform/sys/test_hooks.h"
#include "platform/plat_test_display.h"
