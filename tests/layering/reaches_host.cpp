// Must not compile: a layer's own header, then one from a layer above it that it cannot see.
#include LAYERING_OWN_HEADER
#include LAYERING_FORBIDDEN_HEADER
