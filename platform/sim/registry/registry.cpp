// The registry on the machine's hive files. Readers take the last saved hive (cached while the
// file is unchanged); writers change the hive under the hive's lock and save it atomically, so
// another process never reads a half-written hive.
#include "platform/registry.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/os.h"
#include "platform/sim/hive_failure.h"
#include "platform/sim/machine.h"
#include "posix/atomic_file.h"
#include "posix/private_files.h"
#include "sim/registry/hive_edit.h"
#include "sim/registry/hive_saves.h"

namespace platform::registry {
namespace {

namespace fs = std::filesystem;

struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{};
    bool operator==(const Stamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

struct Loaded {
    std::shared_ptr<sim::Hive> hive;
    bool damaged = false;
};

struct Cache {
    fs::path file;
    Stamp stamp;
    Loaded loaded;
};

std::mutex g_mutex;  // this process's cache and writers
Cache g_cache[2];

fs::path file_of(Root root) {
    return sim::hive_file(sim::machine_dir(), root == Root::LocalMachine);
}

Stamp stamp_of(const fs::path& file) {
    struct stat st {};
    Stamp s;
    if (::stat(file.c_str(), &st) == 0) s = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return s;
}

// The file version whose damage this process told last, per hive (under g_mutex): a save reads
// the hive again after a reader did, and says nothing new.
struct Reported {
    fs::path file;
    Stamp stamp;
};
Reported g_reported[2];

// One line per file version however damaged it is, with the program's own name: the first
// problem and how many more there are.
void report_damage(Root root, const fs::path& file, const std::vector<std::string>& errors) {
    Reported& last = g_reported[root == Root::LocalMachine ? 0 : 1];
    Stamp now = stamp_of(file);
    if (last.file == file && last.stamp == now) return;
    last = {file, now};
    std::string program = os::executable_path().filename().string();
    std::string line = (program.empty() ? "" : program + ": ") + "registry " + file.string() +
                       ": " + errors.front();
    if (errors.size() > 1) line += " (and " + std::to_string(errors.size() - 1) + " more problems)";
    std::fprintf(stderr, "%s\n", line.c_str());
    debug::output(line + "\r\n");
}

// A damaged hive is read as far as it goes; each damage is reported once per file version. A
// hive file that is there but cannot be read within the limit counts as damaged, so that the
// next save keeps it aside before writing anew. A folder in its place is no hive at all: no
// save can replace it, and the save says so. A link in its place is none of the machine's: it
// is not read (nor kept aside), and the next save replaces it.
Loaded parse_file(Root root, const fs::path& file) {
    auto hive = std::make_shared<sim::Hive>();
    hive->root_name = std::string(root_name(root));
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
        report_damage(root, file, {"is a link, not followed"});
        return {hive, false};
    }
    auto status = fs::status(file, ec);
    if (!fs::exists(status) || fs::is_directory(status)) return {hive, false};
    auto text = files::read_host_file(file, sim::kMostHiveBytes);
    if (!text.bytes) {
        report_damage(root, file, {text.refusal});
        return {hive, true};
    }
    auto parsed = sim::parse_hive(*text.bytes, hive->root_name);
    if (!parsed.errors.empty()) report_damage(root, file, parsed.errors);
    *hive = std::move(parsed.hive);
    return {hive, !parsed.errors.empty()};
}

Loaded load_locked(Root root) {
    Cache& c = g_cache[root == Root::LocalMachine ? 0 : 1];
    fs::path file = file_of(root);
    Stamp now = stamp_of(file);
    if (!c.loaded.hive || c.file != file || !(c.stamp == now)) {
        sim::remove_killed_saves_if_unlocked(file);
        c.loaded = parse_file(root, file);
        c.file = file;
        c.stamp = now;
    }
    return c.loaded;
}

std::shared_ptr<const sim::Hive> load(Root root) {
    std::lock_guard lock(g_mutex);
    return load_locked(root).hive;
}

thread_local std::string g_save_failure;  // this thread's last, in the OS's words

bool save_failed(int error) {
    g_save_failure = std::strerror(error);
    return false;
}

// Runs `change` on the saved hive and saves the result when `change` returns true.
template <class F>
bool modify(Root root, F change) {
    std::lock_guard lock(g_mutex);
    g_save_failure.clear();
    fs::path file = file_of(root);
    std::error_code ec;
    if (!posix::create_private_dirs(file.parent_path(), ec)) return save_failed(ec.value());
    posix::FileLock file_lock(sim::hive_lock_file(file));
    if (!file_lock.held()) return save_failed(file_lock.error());
    sim::remove_killed_saves(file);
    Loaded current = parse_file(root, file);  // the latest, whatever this process cached
    sim::Hive& hive = *current.hive;
    if (!change(hive)) return false;
    if (current.damaged) {
        // Keep what could not be read for the engineer before the hive is written anew.
        auto kept = files::read_host_file(file, sim::kMostHiveBytes);  // a pipe is not read
        if (kept.bytes) posix::write_file_atomically(file.string() + ".damaged", *kept.bytes);
    }
    if (!posix::write_file_atomically(file, sim::serialize_hive(hive))) return save_failed(errno);
    g_cache[root == Root::LocalMachine ? 0 : 1] = {};
    return true;
}

}  // namespace

std::optional<Key> open_key(Root root, std::string_view path) {
    auto hive = load(root);
    if (!hive->root.find(path)) return std::nullopt;
    return Key(root, std::string(path));
}

std::optional<Key> create_key(Root root, std::string_view path) {
    if (sim::key_path_fault(path)) {
        os::set_last_error(kErrorInvalidParameter);
        return std::nullopt;
    }
    if (auto key = open_key(root, path)) return key;
    modify(root, [&](sim::Hive& h) {
        h.root.create(path);
        return true;
    });
    return open_key(root, path);
}

bool delete_key(Root root, std::string_view path) {
    return modify(root, [&](sim::Hive& h) { return h.root.remove(path); });
}

std::optional<Value> query_value(const Key& key, std::string_view name) {
    auto hive = load(key.root());
    const auto* k = hive->root.find(key.path());
    if (!k) return std::nullopt;
    const auto* v = k->value(name);
    if (!v) return std::nullopt;
    return *v;
}

bool set_value(const Key& key, std::string_view name, std::uint32_t type, const Bytes& data) {
    if (sim::value_name_fault(name)) {
        os::set_last_error(kErrorInvalidParameter);
        return false;
    }
    return modify(key.root(), [&](sim::Hive& h) {
        auto* k = h.root.find(key.path());
        if (!k) return false;
        k->set(name, Value{type, data});
        return true;
    });
}

bool delete_value(const Key& key, std::string_view name) {
    return modify(key.root(), [&](sim::Hive& h) {
        auto* k = h.root.find(key.path());
        return k && k->remove_value(name);
    });
}

std::optional<std::string> enum_subkey(const Key& key, std::uint32_t index) {
    auto hive = load(key.root());
    const auto* k = hive->root.find(key.path());
    if (!k || index >= k->subkeys.size()) return std::nullopt;
    auto it = k->subkeys.begin();
    std::advance(it, index);
    return it->second->name;
}

std::vector<std::pair<std::string, Value>> enum_values(const Key& key) {
    auto hive = load(key.root());
    const auto* k = hive->root.find(key.path());
    return k ? k->values() : std::vector<std::pair<std::string, Value>>{};
}

std::optional<Root> parse_root(std::string_view name) {
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "HKLM" || upper == "HKEY_LOCAL_MACHINE") return Root::LocalMachine;
    if (upper == "HKCU" || upper == "HKEY_CURRENT_USER") return Root::CurrentUser;
    return std::nullopt;
}

std::string_view root_name(Root root) {
    return root == Root::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

}  // namespace platform::registry

namespace platform::sim {

std::string last_hive_failure() {
    return registry::g_save_failure;
}

bool edit_hive(registry::Root root, const std::function<bool(Hive&)>& change) {
    return registry::modify(root, change);
}

}  // namespace platform::sim
