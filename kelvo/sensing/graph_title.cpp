#include "sensing/graph_title.h"

#include "shared/text_format.h"

std::string LogGraphTitle(std::string_view file_name, const LoadedLog& log) {
    std::string title(file_name);
    std::string about;
    auto add = [&](const std::string& part) {
        if (!part.empty()) about += (about.empty() ? "" : ", ") + part;
    };
    add(log.processor);
    if (!log.machine.empty()) add("machine " + log.machine);
    if (!log.profile.empty()) add("profile " + log.profile);
    add(log.date);
    return about.empty() ? title : title + ": " + about;
}

std::string LiveGraphTitle(const platform::time::LocalTime& now) {
    return FormatText("Live readings, %04d-%02d-%02d %02d:%02d", now.year, now.month, now.day,
                      now.hour, now.minute);
}
