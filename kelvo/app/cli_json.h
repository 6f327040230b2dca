// The console program's JSON lines: one object per line, each with the schema's version "v"
// and its "type" (docs/kelvo-cli-lines.schema.json). System text is written as UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/machine_names.h"
#include "platform/sim/controls.h"
#include "platform/time.h"
#include "sensing/readings_feed.h"

inline constexpr int CliJsonVersion = 4;

// `at`: when the poll or the event happened, local time, written as "datetime".
std::string SampleJson(const Readings& readings, const platform::time::LocalTime& at);
// The events that start a run name the machine and its profile as `names` give them.
std::string EventJson(const FeedEvent& event, const platform::time::LocalTime& at,
                      const MachineNames& names);
// A scripted change of the machine that played, told at the poll that first saw it (its tick
// and time); "model_s" is when it applied on the machine's own clock.
std::string ScenarioJson(const platform::sim::PlayedEvent& played, std::uint64_t tick_ms,
                         const platform::time::LocalTime& at);
std::string LineJson(std::string_view results_line);
struct LevelVerdict;
std::string VerdictJson(const LevelVerdict& verdict, const platform::time::LocalTime& at);
std::string EndJson(int exit_status, const std::vector<std::string>& throttled_levels);

// The event's name in the JSON lines ("monitor_started", "throttle_found", ...).
const char* EventName(FeedEventKind kind);
