// The CSV log of the monitor's and the workload test's samples.
#pragma once

#include <string>

void ToggleLogging();  // button 1013
int OpenLogFile();     // 1: open, positioned for writing
void WriteLogLine(const std::string& text);
void CloseLogFile();
bool LoggingOn();

std::string LogHeaderLine();
void ResetDataLogState();  // logging off, the file closed  // the column names, one group per zone
                           // present
