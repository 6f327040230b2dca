// The power workload program: loads one processor with a calibrated power level until it is
// ended from outside. Command line: the level and the processor index.
#include <cstdio>

#include "platform/cpu.h"
#include "platform/debug_output.h"
#include "workload/decimal_argument.h"
#include "workload/power_level_table.h"
#include "workload/power_loops.h"

int main(int argc, char** argv) {
    if (argc != 3) return -1;
    // An argument that does not parse reads as 0; one too large for an int is out of range.
    std::optional<int> level = burnix::ParseDecimalArgument(argv[1]);
    std::optional<int> processor = burnix::ParseDecimalArgument(argv[2]);
    if (!processor || (*processor != 0 && *processor != 1)) return 0;
    const burnix::PowerLevel* row = level ? burnix::FindPowerLevel(*level) : nullptr;
    if (!row) return 0;

    // Unpinned, the load runs wherever the system puts it: the result does not matter.
    platform::cpu::set_process_affinity_mask(1ull << *processor);

    burnix::LoopCounts counts = burnix::ComputeLoopCounts(row->OnPercentage);
    char line[64];
    std::snprintf(line, sizeof line, "On loops: %ld, Off loops: %ld\n", counts.OnLoops,
                  counts.OffLoops);
    platform::debug::output(line);

    for (;;) {
        if (counts.OnLoops > 0) burnix::RunOnLoop(counts.OnLoops);
        if (counts.OffLoops > 0) burnix::RunOffLoop(counts.OffLoops);
    }
}
