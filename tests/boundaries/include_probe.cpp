// A source of one of the system's programs or libraries: it includes the platform header that
// PROBE_HEADER names.
#include PROBE_HEADER
