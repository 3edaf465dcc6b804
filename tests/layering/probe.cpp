// Includes the one header named by LAYERING_PROBE_HEADER; whether it compiles shows whether the
// probe's target can see that header.
#include LAYERING_PROBE_HEADER
