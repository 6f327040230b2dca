// State of the hardware access shared with the rest of the tool.
#pragma once

class DynamicDriver;

extern DynamicDriver* g_SupportDriver;  // every support-driver request goes through it
