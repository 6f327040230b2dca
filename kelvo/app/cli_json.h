// The console program's JSON lines: one object per line, each with the schema's version "v"
// and its "type" (docs/kelvo-cli-lines.schema.json). System text is written as UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/time.h"
#include "sensing/readings_feed.h"

inline constexpr int CliJsonVersion = 3;

// `at`: when the poll or the event happened, local time, written as "datetime".
std::string SampleJson(const Readings& readings, const platform::time::LocalTime& at);
std::string EventJson(const FeedEvent& event, const platform::time::LocalTime& at);
std::string LineJson(std::string_view results_line);
struct LevelVerdict;
std::string VerdictJson(const LevelVerdict& verdict, const platform::time::LocalTime& at);
std::string EndJson(int exit_status, const std::vector<std::string>& throttled_levels);

// The event's name in the JSON lines ("monitor_started", "throttle_found", ...).
const char* EventName(FeedEventKind kind);
