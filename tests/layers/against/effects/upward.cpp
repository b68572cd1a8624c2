// An effect that reaches up into the shell: against the layers.
#include "effects/effects.h"
#include "shell/shell.h"
