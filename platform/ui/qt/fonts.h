// The system's fonts on the host: faces the resources name stand in with installed families.
#pragma once

#include <QFont>
#include <string>

#include "platform/ui/dialog.h"

namespace platform::ui::qt {

// The host family standing in for a face the system's resources name.
QString host_face(const std::string& face);

// The font a template names, at its point size on the system's 96 dots per inch.
QFont dialog_font(const DialogTemplate& templ);

// A font the program asked for; `base` gives the height when the request leaves it open.
QFont font_of(const FontSpec& spec, const QFont& base);

}  // namespace platform::ui::qt
