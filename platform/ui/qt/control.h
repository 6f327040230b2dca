// One control of a dialog window: its template, its widget and what the widget shows of the
// model, so that a refresh touches only what changed.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace platform::ui::qt {

class ResultsListModel;

// What was last applied to the widget, from the model.
struct Applied {
    std::optional<std::string> text;
    std::optional<bool> enabled, visible;
    std::optional<int> check, selection;
    std::optional<int> range_low, range_high, position;
    std::optional<FontSpec> font;
    std::optional<ControlColour> colour;
    std::optional<int> horizontal_extent;
    std::uint64_t items_revision = 0;
    std::optional<std::size_t> top_index;
    bool items_known = false;
};

struct Control {
    ControlTemplate templ;
    QPointer<QWidget> widget;
    std::shared_ptr<ListBoxModel> items;  // list and combo boxes
    std::shared_ptr<ChartModel> chart;    // chart controls
    ResultsListModel* lines = nullptr;    // list boxes: the view's model
    int radio_group = -1;                 // radio buttons: their group's index
    QRect home;                           // where the template size puts it
    Applied applied;
};

inline bool same_font(const FontSpec& a, const FontSpec& b) {
    return a.face == b.face && a.height == b.height && a.width == b.width && a.weight == b.weight;
}

}  // namespace platform::ui::qt
