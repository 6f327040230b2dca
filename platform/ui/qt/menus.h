// The dialog's menu bar and the window's system menu, built from the model's entries.
#pragma once

#include <QMenu>
#include <QMenuBar>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/dialog.h"

namespace platform::ui::qt {

bool same_entries(const std::vector<MenuEntry>& a, const std::vector<MenuEntry>& b);

// Replaces the bar's menus; choosing an item calls `command` with its id. Every menu gets
// `filter` as event filter, so that the window sees keys pressed while a menu is open.
void build_menu_bar(QMenuBar& bar, const std::vector<MenuEntry>& entries,
                    const std::function<void(int)>& command, QObject* filter);

struct SystemMenuState {
    bool minimized = false;
    bool can_minimize = false;
    std::vector<MenuEntry> extra;  // appended by the program
};

// Restore, Minimize, Close and the program's entries; choosing one calls `command` with the
// item's id and the system command it stands for.
QMenu* build_system_menu(QWidget* parent, const SystemMenuState& state,
                         const std::function<void(int id, std::uint32_t command)>& command,
                         QObject* filter);

}  // namespace platform::ui::qt
