/*
 * Hands the menu, string and picture lookups to the UI framework.
 */
#include "res/resources.h"

#include "platform/ui/dialog.h"

void InstallResources() {
    platform::ui::set_resources({FindMenuResource, LoadStringResource, FindPictureResource});
}
