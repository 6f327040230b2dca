#include "hw/hw_state.h"

DynamicDriver* g_SupportDriver = nullptr;

void ResetHwState() { g_SupportDriver = nullptr; }
