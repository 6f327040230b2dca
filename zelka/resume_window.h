// In place of the library's hidden window: it receives the power broadcasts and sets the
// processor records up again after a resume from standby or hibernation.
#pragma once

#include "platform/power_broadcast.h"

class ResumeWatcher {
public:
    ResumeWatcher();

private:
    platform::power::BroadcastWatch watch_;
};
