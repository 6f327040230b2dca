// Draws the program's icon (the window icon of its dialogs) into PNG files for the desktop:
// icon_export SIZE FILE [SIZE FILE ...].
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "res/resource_ids.h"
#include "res/resources.h"
#include "ui/qt/picture_painter.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: icon_export SIZE FILE [SIZE FILE ...]\n");
        return 2;
    }
    // Shapes only, drawn into images: no application object, no display.
    const platform::ui::Picture* icon = FindPictureResource(IDI_MAINICON);
    if (!icon) return 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "icon_export: bad size %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        platform::ui::qt::paint_picture(painter, *icon, QRectF(0, 0, size, size));
        painter.end();
        QString file = QString::fromLocal8Bit(argv[i + 1]);
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "icon_export: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
