// The workload program of the processor class, chosen once the processor is known.
#pragma once

enum class WorkloadClass { None, Obrin, Dunmar };

extern WorkloadClass g_WorkloadClass;
extern const char* g_WorkloadProgram;  // the program's file name, null while none is bound

struct ProcessorInfo;
int SelectWorkloadProgram(const ProcessorInfo* info);  // always 1

void ResetWorkloadSelectState();
