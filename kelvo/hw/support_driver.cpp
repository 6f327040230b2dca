#include "hw/support_driver.h"

#include "common/dynamic_driver.h"
#include "hw/hw_state.h"
#include "platform/debug_output.h"
#include "platform/os.h"
#include "platform/ui/front_end.h"
#include "shared/program_note.h"

namespace {

int Fail(const char* trace) {
    if (trace) platform::debug::output(trace);
    if (auto* front_end = platform::ui::front_end()) front_end->post_quit(1);
    return 0;
}

// The box says only that the set-up failed; the reason goes to standard error (a full disk
// leaves no room for the service in the machine's registry).
bool Installed(int location) {
    std::uint32_t error = g_SupportDriver->Install(location);
    if (error != 0)
        ProgramNote("the driver's service cannot be registered: " +
                    platform::os::error_text(error));
    return error == 0;
}

}  // namespace

int SetupSupportDriver() {
    g_SupportDriver = new DynamicDriver("kelvo", "kelvo.sys", "\\\\.\\kelvo");
    if (!Installed(CurrentDirectory)) return Fail("KELVO: Error Installing Support Driver\r\n");
    if (!g_SupportDriver->Start()) {
        // The image beside the program did not start: try the system drivers folder.
        g_SupportDriver->Remove();
        if (!Installed(SystemDriversFolder))
            return Fail("KELVO: Error Installing Support Driver\r\n");
        if (!g_SupportDriver->Start()) {
            g_SupportDriver->Remove();
            return Fail("KELVO: Error Starting Support Driver\r\n");
        }
    }
    if (!g_SupportDriver->Open()) return Fail(nullptr);
    return 1;
}

void ReleaseSupportDriver() {
    if (!g_SupportDriver) return;
    // The steps undo the setup in reverse: the device is closed before its service is stopped and
    // removed.
    g_SupportDriver->Close();
    g_SupportDriver->Stop();
    g_SupportDriver->Remove();
    delete g_SupportDriver;
    g_SupportDriver = nullptr;
}
