/*
 * Loads the settings record from the current user's registry key and saves it back. Loading
 * expects a record that already holds its defaults, because an unreadable path is left as it was
 * and the record's own size fields limit the paths. Values are handled one by one: a failure is
 * traced and the rest still go through. The return value tells only whether the key could be
 * opened, and without a key the record stays untouched.
 */
#include "shared/settings_store.h"

#include <cstring>
#include <optional>

#include "common/le_word.h"
#include "platform/registry.h"
#include "shared/settings.h"
#include "shared/trace.h"

namespace {

namespace reg = platform::registry;

constexpr const char* SettingsKey = "Software\\Orvan\\Kelvo";
constexpr std::uint32_t ErrorInvalidHandle = 6;

// The first four bytes of whatever is stored; a value shorter than that is unreadable.
std::optional<std::uint32_t> ReadNumber(const reg::Key& key, const char* name) {
    auto value = reg::query_value(key, name);
    if (!value || value->data.size() < 4) return std::nullopt;
    return LeWord(value->data, 0);
}

// A stored path that does not fit `capacity` with its terminator is unreadable.
bool ReadPath(const reg::Key& key, const char* name, char (&field)[260], std::uint32_t capacity) {
    auto value = reg::query_value(key, name);
    // The whole stored value counts, with whatever follows the terminator: at a capacity of 260, a
    // value of 261 bytes is refused even when its text is short.
    if (!value || value->data.size() > capacity) return false;
    const auto& d = value->data;
    // The stored text may lack a terminator; its length is then the whole value, and 260 such
    // bytes fail the next test.
    std::size_t length = 0;
    while (length < d.size() && d[length] != 0) ++length;
    // The capacity comes from the record and could exceed the array, hence the second limit.
    // Nothing is copied before both tests pass, so a refused value leaves the old path whole.
    if (length >= capacity || length >= sizeof field) return false;
    std::memcpy(field, d.data(), length);
    field[length] = '\0';
    return true;
}

reg::Bytes DwordBytes(std::uint32_t v) {
    reg::Bytes bytes(4);
    PutLeWord(bytes, 0, v);
    return bytes;
}

reg::Bytes TextBytes(const char* text) {
    // With the zero added below, at most 260 bytes are stored, which ReadPath accepts at a
    // capacity of 260.
    std::size_t length = strnlen(text, 259);
    reg::Bytes bytes(text, text + length);
    bytes.push_back(0);
    return bytes;
}

template <class T>
void LoadNumber(const reg::Key& key, const char* name, T& field, T fallback, const char* failure) {
    if (auto v = ReadNumber(key, name)) {
        // The cast brings back the sign: an ambient temperature of -5 is saved as 0xFFFFFFFB and
        // read as -5 again.
        field = static_cast<T>(*v);
    } else {
        TraceMessage(failure);
        field = fallback;
    }
}

}  // namespace

std::uint32_t LoadSettings(ToolSettings* s) {
    auto key = reg::open_key(reg::Root::CurrentUser, SettingsKey);
    if (!key) {
        TraceMessage("RegOpenKeyEx failed.");
        return ErrorInvalidHandle;
    }
    LoadNumber(*key, "OutputFlags", s->OutputFlags, DefaultOutputFlags,
               "RegQueryValueEx(OutputFlags) failed - setting to default");
    // No fallback is assigned here: the path set before the call, such as the one from
    // SetDefaultSettings, stays in place.
    if (!ReadPath(*key, "OutputFile", s->OutputFile, s->OutputFileSize))
        TraceMessage("RegQueryValueEx(OutputFile) failed - setting to default");
    if (!ReadPath(*key, "LogFile", s->LogFile, s->LogFileSize))
        TraceMessage("RegQueryValueEx(LogFile) failed - setting to default");
    LoadNumber(*key, "AmbientTemp", s->AmbientTemp, 0,
               "RegQueryValueEx(AmbientTemp) failed - setting to default");
    LoadNumber(*key, "Flags", s->TestFlags, DefaultTestFlags,
               "RegQueryValueEx(TestFlags) failed - setting to default");
    LoadNumber(*key, "PollPeriod", s->PollPeriod, DefaultPollPeriod,
               "RegQueryValueEx(PollPeriod) failed - setting to default");
    // Its presence alone disables C-state polling, whatever it holds.
    if (reg::query_value(*key, "CStatePollingDisabled")) {
        TraceMessage("RegQueryValueEx(CStatePollDisabled) succeeded - Polling Disabled");
        s->CStatePollingDisabled = 1;
    } else {
        TraceMessage("RegQueryValueEx(CStatePollDisabled) failed - Polling Enabled");
        s->CStatePollingDisabled = 0;
    }
    return 0;
}

std::uint32_t SaveSettings(ToolSettings* s) {
    // Creating the key lets the first save work when none exists yet.
    auto key = reg::create_key(reg::Root::CurrentUser, SettingsKey);
    if (!key) {
        TraceMessage("RegOpenKeyEx failed.");
        return ErrorInvalidHandle;
    }
    struct Write {
        const char* name;
        std::uint32_t type;
        reg::Bytes data;
        const char* failure;
    };
    // The names must match those LoadSettings asks for; TestFlags, for one, is stored as "Flags".
    // CStatePollingDisabled is left out because storing it, even as 0, would turn C-state polling
    // off at the next load.
    const Write writes[] = {
        {"OutputFlags", reg::kDword, DwordBytes(s->OutputFlags),
         "RegQueryValueEx(OutputFlags) failed"},
        {"OutputFile", reg::kSz, TextBytes(s->OutputFile), "RegSetValueEx(OutputFile) failed"},
        {"LogFile", reg::kSz, TextBytes(s->LogFile), "RegSetValueEx(LogFile) failed"},
        {"AmbientTemp", reg::kDword, DwordBytes(static_cast<std::uint32_t>(s->AmbientTemp)),
         "RegQueryValueEx(AmbientTemp) failed"},
        {"Flags", reg::kDword, DwordBytes(s->TestFlags), "RegQueryValueEx(TestFlags) failed"},
        {"PollPeriod", reg::kDword, DwordBytes(s->PollPeriod),
         "RegQueryValueEx(PollPeriod) failed"},
    };
    // A failed write does not stop the others, and it shows in the trace, not in the return value.
    for (const auto& w : writes)
        if (!reg::set_value(*key, w.name, w.type, w.data)) TraceMessage(w.failure);
    return 0;
}
