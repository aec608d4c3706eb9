// Must not compile: the demonstration's own libraries cannot see any host.
#include "presentation/run_loop.h"
#include LAYERING_FORBIDDEN_HEADER
