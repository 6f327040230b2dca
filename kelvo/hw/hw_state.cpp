/*
 * Defines the shared driver pointer, null until an object is stored.
 */
#include "hw/hw_state.h"

DynamicDriver* g_SupportDriver = nullptr;
