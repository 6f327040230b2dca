#include "app/cli_test_selection.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "res/resource_ids.h"

namespace {

using namespace platform::ui;

constexpr int Rows = 12;
constexpr const char* ColumnNames[CoreColumns] = {"0", "1", "dual"};

int Box(int row, int column) {
    // The boxes' ids run row by row, three to a row: row 2, column 1 is IDC_LEVEL_FIRST + 7.
    return IDC_LEVEL_FIRST + 3 * row + column;
}

// "tdp", "TDP%" and "TDP %" name the same level.
std::string LevelKey(std::string name) {
    // The cast to unsigned char below matters because toupper is undefined for negative values
    // other than EOF.
    std::erase_if(name, [](char c) { return c == '%' || c == ' '; });
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

TestSelection SelectTestLevels(Dialog& prefs, const CliOptions& o) {
    // What the dialog offers: the rows whose boxes are enabled, by their captions.
    std::vector<int> offered_rows;
    std::string offered_names;
    for (int r = 0; r < Rows; ++r)
        if (prefs.enabled(Box(r, 0))) {
            offered_rows.push_back(r);
            offered_names += (offered_names.empty() ? "" : ",") + prefs.text(Box(r, 0));
        }
    TestSelection selection;
    auto refuse = [&](std::string error) {
        selection.error = std::move(error);
        prefs.send({MessageKind::Command, kIdCancel});
        return selection;
    };
    std::vector<int> rows = o.levels.empty() ? offered_rows : std::vector<int>{};
    for (const auto& name : o.levels) {
        auto row = std::find_if(offered_rows.begin(), offered_rows.end(), [&](int r) {
            return LevelKey(prefs.text(Box(r, 0))) == LevelKey(name);
        });
        if (row == offered_rows.end())
            return refuse("--levels: no level " + name + " here (offered: " + offered_names + ")");
        if (std::find(rows.begin(), rows.end(), *row) == rows.end()) rows.push_back(*row);
    }
    // The test walks the level table top down, whatever order the levels were named in.
    std::sort(rows.begin(), rows.end());
    std::vector<int> columns = o.columns;
    if (columns.empty()) {
        for (int c = 0; c < CoreColumns; ++c)
            if (prefs.enabled(Box(0, c))) columns.push_back(c);
    }
    for (int c : columns)
        if (!prefs.enabled(Box(0, c)))
            return refuse(std::string("--cores: ") + ColumnNames[c] + " is not offered here");
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());

    prefs.send({MessageKind::Command, IDC_CLEAR_ALL});
    for (int r : rows)
        for (int c : columns) prefs.set_check(Box(r, c), 1);
    prefs.set_check(IDC_ORDER_PER_CORE, o.order == 1 ? 1 : 0);
    prefs.set_check(IDC_ORDER_PER_LEVEL, o.order == 1 ? 0 : 1);
    prefs.set_check(IDC_CYCLE_INFINITELY, o.cycle ? 1 : 0);
    prefs.set_check(IDC_IDLE_BETWEEN, o.idle_between ? 1 : 0);
    selection.cells = rows.size() * columns.size();
    selection.levels = rows.size();
    selection.columns = columns.size();
    for (int r : rows)
        selection.level_names +=
            (selection.level_names.empty() ? "" : ", ") + prefs.text(Box(r, 0));
    for (int c : columns)
        selection.column_names +=
            (selection.column_names.empty() ? "" : ", ") + std::string(ColumnNames[c]);
    prefs.send({MessageKind::Command, kIdOk});
    return selection;
}
