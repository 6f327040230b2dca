// kelvo-cli --csv FILE: every poll as a row of UTF-8 CSV with plain column names and the time to
// the millisecond (ISO 8601 with the offset from UTC), beside the tool's own CSV log, whose rows
// carry whole seconds. Rows are written whole, one write each; a row that cannot be stored ends
// the file's rows, said once on standard error, as a failed row of the log ends the logging.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine_report.h"
#include "platform/time.h"
#include "sensing/readings_feed.h"

// The columns for a poll of `processors` processors and `zones` zones: time, cpuN_mhz,
// cpuN_dts_c, cpuN_thermal_monitor, cpuN_duty, tjmax_c, zoneN_temp_c, zoneN_passive_c,
// zoneN_critical_c, fan, cpuN_mechanism.
std::string CsvHeader(std::size_t processors, std::size_t zones);
// A poll's row under that header; `fan` as the platform shows the fan (may be empty),
// `mechanisms` a cell per processor (MechanismCell's).
std::string CsvRow(const Readings& readings, const platform::time::LocalTime& at, std::size_t zones,
                   const std::string& fan, const std::vector<std::string>& mechanisms);
// What the machine's platform shows of its fan: "failed", "off", "level 0 of 2"; empty when it
// shows none.
std::string FanText();
// A processor's mechanism cell: what slowed it in its busy spell ("Thermal Monitor", "passive
// cooling", ...) from when the slowing began until the processor idles again; empty while
// nothing slows it or it idles; "unknown" where the machine cannot tell.
std::string MechanismCell(const platform::ThrottleReason& reason);
// The cells of the poll's `processors`, the machine asked once for each.
std::vector<std::string> MechanismCells(std::size_t processors);

class CsvRecorder : public ReadingsListener {
public:
    // nullopt, and `refusal` says why, when the file cannot be made (it exists already: a run's
    // rows never overwrite another's).
    static std::shared_ptr<CsvRecorder> Open(const std::string& system_path, std::string& refusal);
    explicit CsvRecorder(platform::files::File file) : file_(std::move(file)) {}

    void OnReadings(const Readings& readings) override;
    void OnEvent(const FeedEvent&) override {}
    bool WriteFailed() const;

private:
    mutable std::mutex mutex_;
    std::optional<platform::files::File> file_;  // none once a row failed
    std::optional<std::size_t> zones_;           // the header's, once written
    bool failed_ = false;
};
