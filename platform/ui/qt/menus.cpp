/*
 * Builds Qt menus from the model's entry trees and compares such trees for equality. The menu bar
 * is rebuilt as a whole on each call, with submenus filled recursively, while the system menu is a
 * new popup that starts with fixed commands and ends with the program's entries. A chosen action
 * comes back through the caller's callback as numbers, so no Qt object reaches the receiver.
 */
#include "ui/qt/menus.h"

#include "ui/qt/text.h"

namespace platform::ui::qt {
namespace {

// Recurses through same_entries, so a change at any depth, even just an enabled flag, makes two
// trees differ.
bool same_entry(const MenuEntry& a, const MenuEntry& b) {
    return a.text == b.text && a.id == b.id && a.separator == b.separator &&
           a.enabled == b.enabled && same_entries(a.items, b.items);
}

void fill_menu(QMenu& menu, const std::vector<MenuEntry>& items,
               const std::function<void(int)>& command, QObject* filter) {
    // Each submenu is a widget of its own that receives keys while open, so the filter is
    // installed at every level of the recursion.
    menu.installEventFilter(filter);
    for (const MenuEntry& item : items) {
        if (item.separator) {
            menu.addSeparator();
        } else if (!item.items.empty()) {
            QMenu* sub = menu.addMenu(to_qt(item.text));
            sub->setEnabled(item.enabled);
            fill_menu(*sub, item.items, command, filter);
        } else {
            // Menu texts keep their '&' mnemonics and their "\t" accelerator column: Qt reads
            // both the same way.
            QAction* action = menu.addAction(to_qt(item.text));
            action->setEnabled(item.enabled);
            int id = item.id;
            // The handler holds copies because it fires long after this call, when the loop
            // variable and the callback reference may be gone.
            QObject::connect(action, &QAction::triggered, &menu, [command, id] { command(id); });
        }
    }
}

}  // namespace

bool same_entries(const std::vector<MenuEntry>& a, const std::vector<MenuEntry>& b) {
    // The four-iterator form also compares lengths, so a list that is only a prefix of the other
    // is not equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_entry);
}

void build_menu_bar(QMenuBar& bar, const std::vector<MenuEntry>& entries,
                    const std::function<void(int)>& command, QObject* filter) {
    bar.clear();
    // Clearing the bar removes its actions but leaves the menus as its children, so they would
    // pile up with each rebuild. Deletion is deferred because a rebuild may be running inside a
    // handler of one of them.
    for (QMenu* old : bar.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
    for (const MenuEntry& entry : entries) {
        if (entry.separator) continue;
        if (entry.items.empty()) {
            QAction* action = bar.addAction(to_qt(entry.text));
            action->setEnabled(entry.enabled);
            int id = entry.id;
            QObject::connect(action, &QAction::triggered, &bar, [command, id] { command(id); });
            continue;
        }
        QMenu* menu = new QMenu(to_qt(entry.text), &bar);
        menu->setEnabled(entry.enabled);
        fill_menu(*menu, entry.items, command, filter);
        bar.addMenu(menu);
    }
}

QMenu* build_system_menu(QWidget* parent, const SystemMenuState& state,
                         const std::function<void(int, std::uint32_t)>& command, QObject* filter) {
    auto* menu = new QMenu(parent);
    // The menu frees itself when it closes, so the caller shows it and must not keep the pointer
    // afterwards.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->installEventFilter(filter);
    auto add = [&](const QString& text, std::uint32_t sc, bool enabled) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        // The fixed commands have no item id and report 0, with the system command in the second
        // argument.
        QObject::connect(action, &QAction::triggered, menu, [command, sc] { command(0, sc); });
    };
    add(QStringLiteral("&Restore"), kScRestore, state.minimized);
    add(QStringLiteral("Mi&nimize"), kScMinimize, state.can_minimize && !state.minimized);
    menu->addSeparator();
    add(QStringLiteral("&Close\tAlt+F4"), kScClose, true);
    for (const MenuEntry& entry : state.extra) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(to_qt(entry.text));
        action->setEnabled(entry.enabled);
        int id = entry.id;
        // The program's entries report their id in both arguments, so the receiver can treat it as
        // an item or as a system command.
        QObject::connect(action, &QAction::triggered, menu,
                         [command, id] { command(id, static_cast<std::uint32_t>(id)); });
    }
    return menu;
}

}  // namespace platform::ui::qt
