// The workload program's processes: the entry set of each build, which starts a processor's
// workload as a process pinned by its command line and ends it by termination, and one
// processor's start and stop with their results lines.
#pragma once

#include <cstdint>

// The entry set of one workload program build.
struct BurnixEntries {
    std::uint32_t (*Init)(std::uint32_t* context);
    std::uint32_t (*SetPowerLevel)(std::uint32_t level);
    std::uint32_t (*Start)(std::uint32_t processor);  // 0 started, 1 failed
    std::uint32_t (*Stop)(std::uint32_t processor);
    std::uint32_t (*Exit)();
};

// The entry set of the workload program the processor check selected; null while none is.
const BurnixEntries* BoundBurnix();
const BurnixEntries& ObrinEntries();
const BurnixEntries& DunmarEntries();

bool StartWorkload(std::uint32_t processor);  // false when it did not start
void StopWorkload(std::uint32_t processor);

// The pid of the workload running on `processor`, 0 for none (for tests and status).
std::uint32_t WorkloadProcessId(std::uint32_t processor);
// What became of the workload started on `processor`: none was (or it was stopped by us since),
// it runs, it is stopped by a signal, or it ended without being stopped by us.
enum class WorkloadState { None, Running, Stopped, Ended };
WorkloadState WorkloadStateOf(std::uint32_t processor);

// No workload was started on `processor`, or it runs pinned to it on the machine, which counts
// its load from then on.
bool WorkloadSettled(std::uint32_t processor);

void ResetWorkloadProcessesState();  // stops every workload
