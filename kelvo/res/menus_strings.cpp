// Menu 102 and the string table.
#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

using platform::ui::MenuItem;
using platform::ui::MenuTemplate;

// Builds a leaf entry: the false says it is no separator, and the empty list gives it no submenu.
MenuItem Item(const char* text, int id) {
    return {text, id, false, {}};
}
// Carries id 0, which no command uses, so it can't be mistaken for a choice.
MenuItem Separator() {
    return {"", 0, true, {}};
}

// The four top entries have id 0 because they open a list and send no command of their own; an &
// marks the mnemonic letter.
MenuTemplate BuildMainMenu() {
    return {
        IDR_MAINMENU,
        {
            {"&File", 0, false, {Item("E&xit", ID_FILE_EXIT)}},
            {"&Options",
             0,
             false,
             {Item("Output &Results", ID_OUTPUT_RESULTS), Item("&Clear Results", ID_CLEAR_RESULTS),
              Separator(), Item("OSPM &Settings/Config...", ID_OSPM_SETTINGS),
              Item("Show All &OSPM Settings", ID_SHOW_OSPM_SETTINGS),
              Item("Show &Thermal Zone Info...", ID_THERMAL_ZONE_INFO),
              Item("Show &DTS Info..", ID_DTS_INFO),
              Item("Show Temperature &Graph...", ID_TEMPERATURE_GRAPH), Separator(),
              Item("Output &Preferences...", ID_OUTPUT_PREFERENCES),
              Item("&Advanced Preferences...", ID_ADVANCED_PREFERENCES)}},
            {"Debug", 0, false, {Item("Use Pollex Library", ID_USE_POLLEX_LIBRARY)}},
            {"&Help",
             0,
             false,
             {Item("&Contents", ID_HELP_CONTENTS), Item("&About...", ID_HELP_ABOUT)}},
        }};
}

}  // namespace

// The menu is built on the first call and kept until exit, so the returned pointer stays valid.
// Any other id gives nullptr.
const MenuTemplate* FindMenuResource(int id) {
    static const MenuTemplate main_menu = BuildMainMenu();
    return id == IDR_MAINMENU ? &main_menu : nullptr;
}

// An unknown id gives an empty string, not an error.
std::string LoadStringResource(int id) {
    return id == IDS_ABOUTBOX ? "&About KELVO..." : "";
}
