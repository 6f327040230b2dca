/*
 * Gives the application one fixed look: the Fusion style, a palette filled in for the active,
 * inactive and disabled groups, and the font of a default-made dialog template. All three are set
 * on the application object, so widgets take them over unless they are given their own.
 */
#include "ui/qt/classic_look.h"

#include <QPalette>
#include <QStyleFactory>

#include "ui/qt/fonts.h"

namespace platform::ui::qt {
namespace {

QPalette classic_palette() {
    const QColor face(212, 208, 200), shadow(128, 128, 128), dark_shadow(64, 64, 64);
    const QColor navy(10, 36, 106), grey_text(128, 128, 128);
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, face);
        p.setColor(group, QPalette::Button, face);
        // A disabled field loses its white ground and takes the grey of the dialog face.
        p.setColor(group, QPalette::Base, disabled ? face : QColor(Qt::white));
        p.setColor(group, QPalette::AlternateBase, face);
        p.setColor(group, QPalette::WindowText, disabled ? grey_text : QColor(Qt::black));
        p.setColor(group, QPalette::ButtonText, disabled ? grey_text : QColor(Qt::black));
        p.setColor(group, QPalette::Text, disabled ? grey_text : QColor(Qt::black));
        p.setColor(group, QPalette::Light, Qt::white);
        p.setColor(group, QPalette::Midlight, face);
        p.setColor(group, QPalette::Mid, QColor(160, 160, 160));
        p.setColor(group, QPalette::Dark, shadow);
        p.setColor(group, QPalette::Shadow, dark_shadow);
        // HighlightedText is white in all three groups, so a disabled selection reads as white on
        // mid grey (128) instead of white on navy.
        p.setColor(group, QPalette::Highlight, disabled ? shadow : navy);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, QColor(255, 255, 225));
        p.setColor(group, QPalette::ToolTipText, Qt::black);
        p.setColor(group, QPalette::PlaceholderText, grey_text);
    }
    return p;
}

}  // namespace

void apply_classic_look(QApplication& app) {
    // The factory returns null for a style it cannot make; the current style then stays, and the
    // palette and font are still set.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    app.setPalette(classic_palette());
    // Boxes and menus in the dialogs' own font.
    app.setFont(dialog_font(DialogTemplate{}));
}

}  // namespace platform::ui::qt
