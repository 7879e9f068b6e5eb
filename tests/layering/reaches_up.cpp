// A probe of the layering, never part of a program: compiled as a source of the layer named by
// QUORLITH_PROBE_LAYER, it includes the header named by QUORLITH_PROBE_HEADER. Built into a
// layer above that header's own it compiles; built into a lower one, or into a tool of the kit
// beside the header's tool, the include must not be found.
#define QUORLITH_STRINGIFY_(x) #x
#define QUORLITH_STRINGIFY(x) QUORLITH_STRINGIFY_(x)
#include QUORLITH_STRINGIFY(QUORLITH_PROBE_HEADER)
