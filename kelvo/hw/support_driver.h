// The support driver "kelvo.sys": set up at start-up, released at the teardown.
#pragma once

int SetupSupportDriver();     // 1: installed, started and open; 0: quit requested
void ReleaseSupportDriver();  // close the device, stop and delete the service, free the object
