#include "processor_records.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/le_word.h"
#include "driver_protocol.h"
#include "library_state.h"
#include "platform/cpu.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/time.h"
#include "platform/version_info.h"

namespace {

namespace cpu = platform::cpu;

// CPUID leaf 0 spreads the twelve vendor characters over EBX, EDX and ECX, in that order.
bool VendorIsSupported(const cpu::CpuidResult& leaf0) {
    char vendor[13];
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    vendor[12] = '\0';
    return std::strcmp(vendor, "GenuineOrvan") == 0;
}

// Runs `request` with the whole process pinned to `processor`, the saved mask restored after.
template <class F>
auto Pinned(std::uint32_t processor, F request) {
    std::uint64_t saved = cpu::process_affinity_mask();
    // The shift wraps at 32: index 33 pins to bit 1.
    cpu::set_process_affinity_mask(1ull << (processor % 32));
    auto result = request();
    cpu::set_process_affinity_mask(saved);
    return result;
}

bool Send(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    std::uint32_t returned = 0;
    return g_Library.Driver && g_Library.Driver->IoControl(code, in, out, &returned) == 1;
}

}  // namespace

bool IsSupportedVendor() {
    return VendorIsSupported(cpu::cpuid(0));
}

// Status tells how the count came about: 0 no check made, 1 several logical processors per package
// in use, 2 one per package, 3 capable but no second one seen, 4 not all processors may be
// visited.
PackageCount DetectPackages() {
    PackageCount count{0, 0, 0};
    std::uint32_t processors = cpu::processor_count() & 0xFF;
    if (g_Library.Version.platform_id == 1) {  // no processor count on that platform
        count.Physical = 1;
        return count;
    }
    count.Logical = count.Physical = static_cast<std::uint8_t>(processors);
    auto leaf0 = cpu::cpuid(0), leaf1 = cpu::cpuid(1);
    std::uint32_t family = (leaf1.eax >> 8) & 0xF;
    bool capable = VendorIsSupported(leaf0) &&
                   (family == 15 || family == 6 || ((leaf1.eax >> 20) & 0xF)) &&
                   (leaf1.edx & 0x10000000);
    if (!capable) return count;
    std::uint32_t logical = (leaf1.ebx >> 16) & 0xFF;
    if (logical == 0) return count;
    // Clears the low bits that number the logical processors inside a package: 2 per package gives
    // 0xFE, 4 gives 0xFC.
    std::uint8_t mask = 0xFF;
    for (std::uint32_t shift = 1; shift < logical; shift *= 2)
        mask = static_cast<std::uint8_t>(mask << 1);
    // A process kept off some processors cannot look at them all, so the physical count is
    // reported as 255, unknown.
    std::uint64_t process = cpu::process_affinity_mask();
    if (process != cpu::system_affinity_mask()) {
        count.Physical = 255;
        count.Status = 4;
        return count;
    }
    bool second = false;
    for (std::uint64_t bit = 1; bit != 0 && bit <= process; bit <<= 1) {
        if (!(bit & process) || !cpu::set_process_affinity_mask(bit)) continue;
        platform::time::sleep_ms(0);
        // An APIC ID with a bit outside the mask belongs to a further logical processor of its
        // package: with 0xFE, ID 5 leaves 1 and ID 4 leaves 0.
        if (((cpu::cpuid(1).ebx >> 24) & 0xFF) & ~static_cast<std::uint32_t>(mask)) second = true;
    }
    cpu::set_process_affinity_mask(process);
    if (logical == 1) {
        count.Status = 2;
    } else if (second) {
        // 8 processors at 2 per package make 4 packages.
        count.Physical = static_cast<std::uint8_t>(count.Physical / logical);
        count.Status = 1;
    } else {
        count.Status = 3;
    }
    return count;
}

std::uint32_t ClassifyProcessor(std::uint32_t* stepping_class) {
    std::uint32_t eax = cpu::cpuid(1).eax;
    std::uint32_t stepping = eax & 0xF, model = (eax >> 4) & 0xF, family = (eax >> 8) & 0xF;
    // Detection runs afresh and moves the process across processors. Inside Pinned the process
    // mask could differ from the system mask and give 255, so callers classify before pinning.
    PackageCount packages = DetectPackages();
    bool several = packages.Status == 1 || packages.Physical > 1;
    if (family == 15) return packages.Status == 1 ? 5 : packages.Physical > 1 ? 4 : 2;
    if (family != 6) return 0;
    if (model == 9 || model == 13) return 3;
    if (model != 14 && model != 15) return 1;
    *stepping_class = (stepping >= 4 || model == 15) ? 1 : 3;
    return several ? 6 : 3;
}

bool IsMultiprocessorKernel() {
    std::string windows = platform::os::windows_directory().substr(0, 255);
    auto block = platform::version::read_version_info(
        platform::files::host_path(windows + "\\System32\\NTOSKRNL.exe"));
    if (!block) return false;
    auto translations = platform::version::query_value(*block, "\\VarFileInfo\\Translation");
    if (!translations) return false;
    // Each entry is a language and a code page, low byte first: 09 04 B0 04 asks for 040904b0.
    for (std::size_t at = 0; at + 4 <= translations->size(); at += 4) {
        unsigned lang = static_cast<unsigned char>((*translations)[at]) |
                        static_cast<unsigned char>((*translations)[at + 1]) << 8;
        unsigned page = static_cast<unsigned char>((*translations)[at + 2]) |
                        static_cast<unsigned char>((*translations)[at + 3]) << 8;
        char query[64];
        std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\OriginalFilename", lang,
                      page);
        auto name = platform::version::query_value(*block, query);
        if (!name || name->empty()) continue;
        std::string lower;
        for (char c : *name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (lower == "ntkrnlmp.exe") return true;
    }
    return false;
}

std::uint32_t ReadFadtPmTimer() {
    namespace reg = platform::registry;
    auto key = reg::open_key(reg::Root::LocalMachine, "HARDWARE\\ACPI\\FADT");
    if (!key) return 0;
    std::string path = key->path();
    // Descends through the first subkey of each level; the deepest key that opens is the one
    // queried.
    for (;;) {
        auto sub = reg::enum_subkey(*key, 0);
        if (!sub) break;
        auto next = reg::open_key(reg::Root::LocalMachine, path + "\\" + *sub);
        if (!next) break;
        key = next;
        path = key->path();
    }
    auto value = reg::query_value(*key, "00000000");
    // 80 bytes are the least that hold the four-byte port at offset 76. Padding to 256 then keeps
    // the read at 212 in range.
    if (!value || value->data.size() > 256 || value->data.size() < 80) return 0;
    std::vector<std::uint8_t> fadt(value->data.begin(), value->data.end());
    fadt.resize(256, 0);
    // The extended timer block takes 12 bytes from offset 208, hence the length of 220; its
    // address starts at 212. A zero there falls back to the older field.
    if (LeWord(fadt, 4) >= 220 && fadt[8] == 3)
        if (std::uint32_t extended = LeWord(fadt, 212)) return extended;
    return LeWord(fadt, 76);
}

std::uint32_t ReadProcessorApicId(std::uint32_t processor) {
    return Pinned(processor, [] { return (cpu::cpuid(1).ebx >> 24) & 0xFF; });
}

bool InitProcessorRecords() {
    ZelkaSharedHeader& shared = *g_Library.Shared;
    std::uint32_t count = shared.ProcessorCount().load();
    // What every record is given alike is found once: the classification walks every processor,
    // and the kernel and the FADT are files; none changes while the records are filled.
    std::uint32_t stepping_class = 0;
    const std::uint32_t proc_type = ClassifyProcessor(&stepping_class);
    const bool multiprocessor = IsMultiprocessorKernel();
    const std::uint32_t pm_timer = multiprocessor ? ReadFadtPmTimer() : 0;
    for (std::uint32_t i = 0; i < count && i < ZelkaMaxProcessors; ++i) {
        ZelkaProcessorRecord r = shared.Record(i);
        r.CPUCount = count;
        r.CPUIndex = i;
        r.SteppingClass = stepping_class;
        r.ProcType = proc_type;
        r.DisableSync = g_Library.DisableSync;
        if (multiprocessor) r.PMTimerAddress = pm_timer;
        if (count > 1) r.APICID = ReadProcessorApicId(i);
        bool ok = Pinned(i, [&] {
            const auto& v = g_Library.Version;
            bool chipset =
                (v.platform_id == 2 && (v.major == 4 || (v.major == 5 && v.minor == 2))) ||
                r.PMTimerAddress == 0;
            if (chipset && (cpu::cpuid(1).edx & (1u << 9))) {
                platform::debug::output(
                    "ZELKA:***DONE*** Apic is enabled for NT...using PMTimer...\n");
                std::uint8_t base[4] = {};
                if (!Send(IOCTL_ZELKA_GET_PM_BASE, {}, base)) return false;
                r.PMTimerAddress = (LeWord(base, 0) & 0xFF80) + 8;
            } else if (!chipset) {
                platform::debug::output("NOT NT");
            }
            ZelkaRecordBytes in = Encode(r), out = in;
            bool set_up = Send(IOCTL_ZELKA_INIT_PROCESSOR, in, out);
            if (set_up) r = DecodeRecord(out.data());
            shared.SetRecord(i, r);
            char line[256];
            std::snprintf(
                line, sizeof line,
                "CPUCount: %d; PMTimerAddress: %X; APICID: %X; ProcType: %d\nMSR1: %X; MSR2: %X; Counter MSR: %X\n",
                static_cast<int>(r.CPUCount), r.PMTimerAddress, r.APICID,
                static_cast<int>(r.ProcType), r.MSR1, r.MSR2, r.CounterMSR);
            platform::debug::output(line);
            return set_up;
        });
        if (!ok) return false;
    }
    return true;
}

bool ReleaseProcessorRecords() {
    ZelkaSharedHeader& shared = *g_Library.Shared;
    std::uint32_t count = shared.ProcessorCount().load();
    // The count can be 255, so the record limit bounds the loop as well.
    for (std::uint32_t i = 0; i < count && i < ZelkaMaxProcessors; ++i) {
        ZelkaRecordBytes in = Encode(shared.Record(i));
        if (!Pinned(i, [&] { return Send(IOCTL_ZELKA_RELEASE_PROCESSOR, in, {}); })) return false;
    }
    return true;
}
