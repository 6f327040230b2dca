#include "app/cli_csv.h"

#include <cstdio>

#include "app/cli_log_export.h"
#include "app/cli_output.h"
#include "platform/sim/controls.h"

namespace {

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

template <class F>
void PerProcessor(std::string& line, std::size_t processors, F f) {
    for (std::size_t p = 0; p < processors; ++p) line += "," + f(p);
}

}  // namespace

std::string CsvHeader(std::size_t processors, std::size_t zones) {
    std::string line = "time";
    for (const char* column : {"mhz", "dts_c", "thermal_monitor", "duty"})
        PerProcessor(line, processors,
                     [&](std::size_t p) { return "cpu" + std::to_string(p) + "_" + column; });
    line += ",tjmax_c";
    for (std::size_t z = 0; z < zones; ++z)
        for (const char* column : {"temp_c", "passive_c", "critical_c"})
            line += ",zone" + std::to_string(z) + "_" + column;
    line += ",fan";
    PerProcessor(line, processors,
                 [&](std::size_t p) { return "cpu" + std::to_string(p) + "_mechanism"; });
    return line + "\n";
}

std::string CsvRow(const Readings& r, const platform::time::LocalTime& at, std::size_t zones,
                   const std::string& fan, const std::vector<std::string>& mechanisms) {
    std::string line = Iso8601(at, true);
    const std::size_t n = r.processors.size();
    PerProcessor(line, n, [&](std::size_t p) { return std::to_string(r.processors[p].mhz); });
    PerProcessor(line, n, [&](std::size_t p) {
        return r.processors[p].dts_c ? std::to_string(*r.processors[p].dts_c) : std::string();
    });
    PerProcessor(line, n, [&](std::size_t p) {
        return std::string(r.processors[p].thermal_monitor ? "1" : "0");
    });
    PerProcessor(line, n, [&](std::size_t p) { return std::to_string(r.processors[p].duty); });
    line += "," + (r.tjmax_c > 0 ? std::to_string(r.tjmax_c) : std::string());
    // A poll that did not read the zones leaves their fields empty.
    for (std::size_t z = 0; z < zones; ++z) {
        if (z < r.zones.size())
            line += "," + Number(r.zones[z].temp_c) + "," + Number(r.zones[z].passive_c) + "," +
                    Number(r.zones[z].critical_c);
        else
            line += ",,,";
    }
    line += "," + fan;
    // The words are the machine's own and hold no comma nor quote.
    PerProcessor(line, n, [&](std::size_t p) {
        return p < mechanisms.size() ? mechanisms[p] : std::string();
    });
    return line + "\n";
}

std::string MechanismCell(const platform::ThrottleReason& r) {
    if (r.reason == "unknown") return r.reason;
    // A spell that ended (the processor idles) slows nothing any more, whatever it was.
    if (r.reason == "none" || !r.busy) return {};
    return r.reason;
}

std::vector<std::string> MechanismCells(std::size_t processors) {
    std::vector<std::string> cells;
    for (std::size_t p = 0; p < processors; ++p)
        cells.push_back(
            MechanismCell(platform::machine_throttle_reason(static_cast<std::uint32_t>(p))));
    return cells;
}

std::string FanText() {
    auto c = platform::sim::cooling_readings();
    if (!c || c->sink_c.empty()) return {};
    if (c->fan_failed) return "failed";
    if (c->fan_level < 0) return "off";
    return "level " + std::to_string(c->fan_level) + " of " + std::to_string(c->fan_levels);
}

std::shared_ptr<CsvRecorder> CsvRecorder::Open(const std::string& system_path,
                                               std::string& refusal) {
    auto opened = platform::files::open_always(system_path);
    if (!opened.file) {
        refusal = "cannot be created";
        return nullptr;
    }
    if (opened.already_existed) {
        refusal = "exists already; give the path of a new file";
        return nullptr;
    }
    return std::make_shared<CsvRecorder>(std::move(*opened.file));
}

void CsvRecorder::OnReadings(const Readings& readings) {
    auto at = platform::time::local_time();
    std::string fan = FanText();
    auto mechanisms = MechanismCells(readings.processors.size());
    std::string failure;
    {
        std::lock_guard hold(mutex_);
        if (!file_) return;
        std::string text;
        if (!zones_) {
            zones_ = readings.zones.size();
            text = CsvHeader(readings.processors.size(), *zones_);
        }
        text += CsvRow(readings, at, *zones_, fan, mechanisms);
        // One appended write per row (the header with the first): whole, or not at all.
        file_->begin_append();
        file_->write(text);
        if (file_->commit()) return;
        failure = file_->failure();
        file_.reset();
        failed_ = true;
    }
    CliError("--csv: write failed: " + failure);
}

bool CsvRecorder::WriteFailed() const {
    std::lock_guard hold(mutex_);
    return failed_;
}
