// State of the hardware access shared with the other parts of the tool.
#pragma once

class DynamicDriver;

extern DynamicDriver* g_SupportDriver;  // every support-driver request goes through it
