// A scene that takes an operating-system header: against the layers.
#include <unistd.h>

#include "timeline/timeline.h"
