// State of monitoring and workload testing shared with the rest of the tool.
#pragma once

#include <atomic>

extern std::atomic<bool> g_Running;  // a monitor run or a workload test is in progress
