// The tool's resources: dialog templates, the menu, strings and pictures.
#pragma once

#include "platform/ui/templates.h"

const platform::ui::DialogTemplate& MainDialogTemplate();           // 102
const platform::ui::DialogTemplate& AboutDialogTemplate();          // 100
const platform::ui::DialogTemplate& OutputPrefsDialogTemplate();    // 110
const platform::ui::DialogTemplate& AdvancedPrefsDialogTemplate();  // 122
const platform::ui::DialogTemplate& WorkloadPrefsDialogTemplate();  // 134
const platform::ui::DialogTemplate& DtsInfoDialogTemplate();        // 135
const platform::ui::DialogTemplate& ThermalZoneDialogTemplate();    // 127
const platform::ui::DialogTemplate& OspmSettingsDialogTemplate();   // 128
const platform::ui::DialogTemplate& GraphDialogTemplate();          // 140
const platform::ui::MenuTemplate* FindMenuResource(int id);
std::string LoadStringResource(int id);
const platform::ui::Picture* FindPictureResource(int id);

// Makes the menus, strings and pictures known to the dialog framework.
void InstallResources();
