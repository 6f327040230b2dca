// The library's entry point: the first process to attach sets the machine's processors up in
// the shared section, later ones count themselves in, the last to detach releases everything.
// Each attach and detach runs whole under the lifecycle lock.
#include <cstdio>

#include "library_state.h"
#include "lifecycle_lock.h"
#include "platform/debug_output.h"
#include "platform/events.h"
#include "platform/loader.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "processor_records.h"
#include "resume_window.h"
#include "zelka.h"

LibraryState g_Library;

namespace {

namespace reg = platform::registry;

// Present as a value of at most four bytes, whatever its type and content.
void ReadSyncOption() {
    // Runs on each entry call, detach included. InitProcessorRecords copies the flag into the
    // records, so the value that reaches them is the one read by the process that sets them up.
    auto key = reg::open_key(reg::Root::LocalMachine, "SOFTWARE\\Orvan\\Cyclara");
    auto value = key ? reg::query_value(*key, "SyncDisabled") : std::nullopt;
    g_Library.DisableSync = value && value->data.size() <= 4 ? 1 : 0;
    char line[32];
    std::snprintf(line, sizeof line, "Disable Sync: %d\n", static_cast<int>(g_Library.DisableSync));
    platform::debug::output(line);
}

int Fail(std::uint32_t code) {
    platform::os::set_last_error(code);
    return 0;
}

// Closes what a failing attach opened after the device.
int Undo(std::uint32_t code) {
    g_Library.Driver->Close();
    g_Library.FrequencyMutex.reset();
    // Shared was built over the section's bytes, so it goes before the section that provides them.
    g_Library.Shared.reset();
    g_Library.Section.reset();
    return Fail(code);
}

// Tries the current folder first and the system drivers folder second. A driver that installs but
// does not start is removed before the next try, while a failed install ends the attempt at once.
std::uint32_t InstallAndStart() {
    DynamicDriver& driver = *g_Library.Driver;
    if (driver.Install(CurrentDirectory) != 0) return ZELKA_ERROR_INSTALL;
    if (driver.Start()) return ZELKA_OK;
    driver.Remove();
    if (driver.Install(SystemDriversFolder) != 0) return ZELKA_ERROR_INSTALL;
    if (driver.Start()) return ZELKA_OK;
    driver.Remove();
    return ZELKA_ERROR_START;
}

int Attach() {
    if (!IsSupportedVendor()) return Fail(ZELKA_ERROR_UNSUPPORTED_PROCESSOR);
    LifecycleLock lock;
    if (!lock.held()) return Fail(ZELKA_ERROR_GENERAL);
    // DetectPackages and InitProcessorRecords both read the version from g_Library, so it is set
    // before either runs.
    g_Library.Version = platform::os::version();
    if (!g_Library.Driver)
        g_Library.Driver =
            new DynamicDriver("Zelka", "Zelka.sys", "\\\\.\\ZELKA", DriverFlavour::Zelka);
    // Joining processes pass here too, since whether the section exists is known only further
    // down. Without administrator rights the attach relies on Open alone.
    bool administrator = platform::services::open_manager() == 0;
    if (g_Library.Version.platform_id == 2 && administrator)
        if (std::uint32_t error = InstallAndStart(); error != ZELKA_OK) return Fail(error);
    if (!g_Library.Driver->Open()) return Fail(ZELKA_ERROR_OPEN_DEVICE);
    PackageCount packages = DetectPackages();
    auto created = platform::create_section(ZelkaSectionName, ZelkaSectionSize);
    if (!created.section) return Fail(ZELKA_ERROR_GENERAL);
    g_Library.Section = std::move(created.section);
    g_Library.Shared.emplace(g_Library.Section->bytes());
    auto mutex = platform::create_mutex(ZelkaMutexName, false);
    if (!mutex.mutex) return Undo(ZELKA_ERROR_GENERAL);
    g_Library.FrequencyMutex = std::move(mutex.mutex);
    ZelkaSharedHeader& shared = *g_Library.Shared;
    if (created.already_existed) {
        shared.AttachCount().fetch_add(1);
        g_Library.Attached = true;
        return 1;
    }
    // InitProcessorRecords reads this count back, so it is stored first. Types 5 and 6 keep the
    // logical count and the others take the physical one: 4 logical processors in 2 packages stay
    // 4 for type 5.
    shared.ProcessorCount().store(std::min<std::uint32_t>(packages.Logical, ZelkaMaxProcessors));
    std::uint32_t stepping_class = 0;
    std::uint32_t type = ClassifyProcessor(&stepping_class);
    if (type != 5 && type != 6) shared.ProcessorCount().store(packages.Physical);
    if (!InitProcessorRecords()) return Undo(ZELKA_ERROR_INIT);
    g_Library.Window = std::make_unique<ResumeWatcher>();
    // Counted only after the last step that can end in Undo; until then Attached is false and a
    // detach does nothing.
    shared.AttachCount().fetch_add(1);
    g_Library.Attached = true;
    return 1;
}

int Detach() {
    if (!g_Library.Attached) return 1;  // after a failed attach nothing is undone here
    // Cleared first, so the exports answer ZELKA_ERROR_GENERAL before the mutex and section they
    // use go away.
    g_Library.Attached = false;
    LifecycleLock lock;  // held or not, the detach goes on: the last process must release
    g_Library.FrequencyMutex.reset();
    ZelkaSharedHeader& shared = *g_Library.Shared;
    // fetch_sub returns the count before the subtraction: 2 leaves 1 and only this process's
    // handles are dropped, 1 leaves 0 and the teardown below runs.
    if (shared.AttachCount().fetch_sub(1) - 1 != 0) {
        g_Library.Driver->Close();
        g_Library.Window.reset();
        g_Library.Shared.reset();
        g_Library.Section.reset();
        return 1;
    }
    // Needs the shared records and the open driver, so it comes before either is let go.
    if (!ReleaseProcessorRecords()) return Fail(ZELKA_ERROR_RELEASE);
    if (g_Library.Driver->IsOpen()) {
        g_Library.Driver->Close();
        g_Library.Driver->Stop();
        g_Library.Driver->Remove();
    }
    g_Library.Window.reset();
    g_Library.Shared.reset();
    g_Library.Section.reset();
    return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int KelvoModuleEntry(std::uint32_t reason) {
    ReadSyncOption();
    if (reason == platform::loader::kProcessAttach) return Attach();
    if (reason == platform::loader::kProcessDetach) return Detach();
    return 1;
}
