// What names the machine a run is on, for the outputs that say where their readings came from
// (the metrics' labels, the JSON lines): the machine directory's own name and the profile the
// machine was booted from.
#pragma once

#include <string>

struct MachineNames {
    std::string machine;  // "lab-7" for the machine in /srv/machines/lab-7/
    std::string profile;  // "failed-fan"; empty where the machine tells none
};

MachineNames CurrentMachineNames();
