// The shared layer taking a subsystem: against the layers.
#include "engine3d/engine3d.h"
