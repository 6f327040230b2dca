#include "app/machine_names.h"

#include "platform/sim/machine.h"
#include "platform/sim/status.h"

MachineNames CurrentMachineNames() {
    MachineNames names;
    auto machine = platform::sim::machine_dir();
    // A directory given with a trailing slash has an empty file name: its last part names it.
    names.machine = machine.filename().empty() ? machine.parent_path().filename().string()
                                               : machine.filename().string();
    names.profile = platform::sim::read_status(machine).profile.name;
    return names;
}
