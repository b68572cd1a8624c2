// The demo's entry: runs the show; it takes no command line.
#include "shell/shell.h"

int main() { return demoMain(); }
