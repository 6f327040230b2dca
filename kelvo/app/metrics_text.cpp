#include "app/metrics_text.h"

#include <array>
#include <charconv>
#include <functional>

namespace {

struct Label {
    const char* name;
    std::string value;
};

// One family: its metadata once, then its samples, each with the machine's labels first.
class Family {
public:
    Family(std::string& out, const MetricsSnapshot& s, const char* name, const char* type,
           const char* unit, const char* help)
        : out_(out), s_(s), name_(name), type_(type), unit_(unit), help_(help) {}

    void Sample(const std::vector<Label>& labels, const std::string& value) {
        if (!started_) {
            out_ += std::string("# TYPE ") + name_ + " " + type_ + "\n";
            if (*unit_) out_ += std::string("# UNIT ") + name_ + " " + unit_ + "\n";
            out_ += std::string("# HELP ") + name_ + " " + help_ + "\n";
            started_ = true;
        }
        out_ += name_;
        if (std::string(type_) == "counter") out_ += "_total";
        out_ += "{machine=\"" + EscapeLabelValue(s_.machine) + "\",profile=\"" +
                EscapeLabelValue(s_.profile) + "\"";
        for (const auto& l : labels)
            out_ += std::string(",") + l.name + "=\"" + EscapeLabelValue(l.value) + "\"";
        out_ += "} " + value + "\n";
    }

private:
    std::string& out_;
    const MetricsSnapshot& s_;
    const char *name_, *type_, *unit_, *help_;
    bool started_ = false;
};

std::string Number(double v) {
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    return ec == std::errc() ? std::string(buffer.data(), end) : std::string("NaN");
}

std::string Number(std::uint64_t v) {
    return std::to_string(v);
}

std::string Cpu(std::size_t i) {
    return std::to_string(i);
}

void ProcessorFamilies(std::string& out, const MetricsSnapshot& s) {
    const auto& cpus = s.processors;
    Family temperature(out, s, "kelvo_cpu_temperature_celsius", "gauge", "celsius",
                       "The processor's digital thermal sensor temperature: TjMax minus the "
                       "sensor's readout (absent without a valid readout).");
    for (std::size_t i = 0; i < cpus.size(); ++i)
        if (cpus[i].dts_c) temperature.Sample({{"cpu", Cpu(i)}}, Number(double(*cpus[i].dts_c)));
    Family tjmax(out, s, "kelvo_tjmax_celsius", "gauge", "celsius",
                 "The junction temperature the processors' sensors count down from.");
    if (!cpus.empty()) tjmax.Sample({}, Number(double(s.tjmax_c)));
    Family frequency(out, s, "kelvo_cpu_frequency_hertz", "gauge", "hertz",
                     "The processor's measured frequency (0 when unmeasured).");
    for (std::size_t i = 0; i < cpus.size(); ++i)
        frequency.Sample({{"cpu", Cpu(i)}}, Number(std::uint64_t(cpus[i].mhz) * 1000000));
    Family idle(out, s, "kelvo_cpu_idle_state", "gauge", "",
                "The idle state the OS reports for the processor: 0 (C0/C1), 1 (C2), 2 (C3).");
    for (std::size_t i = 0; i < cpus.size(); ++i)
        if (cpus[i].idle_state) idle.Sample({{"cpu", Cpu(i)}}, Number(double(*cpus[i].idle_state)));
    Family monitor(out, s, "kelvo_cpu_thermal_monitor_active", "gauge", "",
                   "1 while the processor's Thermal Monitor throttles it, else 0.");
    for (std::size_t i = 0; i < cpus.size(); ++i)
        monitor.Sample({{"cpu", Cpu(i)}}, cpus[i].thermal_monitor ? "1" : "0");
    Family duty(out, s, "kelvo_cpu_clock_modulation_duty", "gauge", "",
                "The clock-modulation duty field of the processor (0 when not modulated).");
    for (std::size_t i = 0; i < cpus.size(); ++i)
        duty.Sample({{"cpu", Cpu(i)}}, Number(std::uint64_t(cpus[i].duty)));
    Family events(out, s, "kelvo_throttle_events", "counter", "",
                  "Throttle events: each time the Thermal Monitor or clock modulation engaged "
                  "on the processor.");
    for (std::size_t i = 0; i < cpus.size(); ++i) {
        events.Sample({{"cpu", Cpu(i)}, {"mechanism", "thermal_monitor"}},
                      Number(cpus[i].thermal_monitor_engaged));
        events.Sample({{"cpu", Cpu(i)}, {"mechanism", "clock_modulation"}},
                      Number(cpus[i].modulation_engaged));
    }
}

void ZoneFamilies(std::string& out, const MetricsSnapshot& s) {
    Family temperature(out, s, "kelvo_zone_temperature_celsius", "gauge", "celsius",
                       "The ACPI thermal zone's temperature.");
    for (const auto& z : s.zones) temperature.Sample({{"zone", z.name}}, Number(z.temp_c));
    Family passive(out, s, "kelvo_zone_passive_trip_celsius", "gauge", "celsius",
                   "The zone's passive trip point (absent when unset).");
    for (const auto& z : s.zones)
        if (z.passive_c > 0) passive.Sample({{"zone", z.name}}, Number(z.passive_c));
    Family critical(out, s, "kelvo_zone_critical_trip_celsius", "gauge", "celsius",
                    "The zone's critical trip point (absent when unset).");
    for (const auto& z : s.zones)
        if (z.critical_c > 0) critical.Sample({{"zone", z.name}}, Number(z.critical_c));
}

void FanFamilies(std::string& out, const MetricsSnapshot& s) {
    if (!s.fan) return;
    const MetricsFan& f = *s.fan;
    Family running(out, s, "kelvo_fan_running", "gauge", "", "1 while the fan turns, else 0.");
    running.Sample({}, !f.failed && f.level >= 0 ? "1" : "0");
    Family level(out, s, "kelvo_fan_level", "gauge", "",
                 "The fan's level while it turns: 0 is the fastest (absent while it stands).");
    if (!f.failed && f.level >= 0) level.Sample({}, Number(std::uint64_t(f.level)));
    Family levels(out, s, "kelvo_fan_levels", "gauge", "", "How many levels the fan has.");
    levels.Sample({}, Number(std::uint64_t(f.levels)));
    Family failed(out, s, "kelvo_fan_failed", "gauge", "", "1 when the fan has failed, else 0.");
    failed.Sample({}, f.failed ? "1" : "0");
}

void TestFamilies(std::string& out, const MetricsSnapshot& s) {
    if (!s.test) return;
    const MetricsTest& t = *s.test;
    Family running(out, s, "kelvo_test_running", "gauge", "",
                   "1 while the workload test runs, else 0.");
    running.Sample({}, t.running ? "1" : "0");
    Family level(out, s, "kelvo_test_level", "gauge", "",
                 "1 for the workload level the test runs now, on its processor column.");
    if (t.running && t.level)
        level.Sample({{"level", *t.level},
                      {"processors", t.processors < 0 ? "dual" : std::to_string(t.processors)}},
                     "1");
    Family throttled(out, s, "kelvo_test_throttled", "gauge", "",
                     "The test's verdict so far: 1 once a level throttled, 0 while every level "
                     "held.");
    throttled.Sample({}, t.levels_throttled > 0 ? "1" : "0");
    Family completed(out, s, "kelvo_test_levels_completed", "counter", "",
                     "Workload levels the test ran to their end or to a throttle.");
    completed.Sample({}, Number(t.levels_completed));
    Family found(out, s, "kelvo_test_throttled_levels", "counter", "",
                 "Workload levels the test found throttling.");
    found.Sample({}, Number(t.levels_throttled));
}

}  // namespace

std::string EscapeLabelValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string OpenMetricsText(const MetricsSnapshot& s) {
    std::string out;
    ProcessorFamilies(out, s);
    ZoneFamilies(out, s);
    FanFamilies(out, s);
    TestFamilies(out, s);
    Family polls(out, s, "kelvo_polls", "counter", "", "Polls of the readings so far.");
    polls.Sample({}, Number(s.polls));
    out += "# EOF\n";
    return out;
}
