// The results file: the Output Results command writes the whole pane to OutputFile, replacing
// or extending it.
#pragma once

#include "platform/files.h"

struct ToolSettings;

void OutputResults(const ToolSettings* settings);
void WriteResults(platform::files::File& file);
