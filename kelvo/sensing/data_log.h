// The CSV log of the monitor's and the workload test's samples.
#pragma once

#include <string>

void ToggleLogging();  // IDC_START_LOGGING
int OpenLogFile();     // 1: open, positioned for writing
// A row that cannot be stored stops the logging as Stop Logging does, and is said once in the
// results pane and on standard error with the OS's reason.
void WriteLogLine(const std::string& text);
bool LogWriteFailed();  // since the last reset: a row could not be stored
void CloseLogFile();
bool LoggingOn();

std::string LogHeaderLine();
void ResetDataLogState();  // logging off, the file closed  // the column names, one group per zone
                           // present
