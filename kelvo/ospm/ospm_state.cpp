/*
 * Defines the shared OS classification code, zero until something assigns it.
 */
#include "ospm/ospm_state.h"

std::uint32_t g_OsCode = 0;
