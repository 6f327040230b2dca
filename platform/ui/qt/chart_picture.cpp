// A chart drawn into a picture by the chart control itself, sized as asked and never shown: the
// same curves, lanes, levels, markers and title as the graph window's.
#include "platform/ui/chart_picture.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPixmap>
#include <QSvgGenerator>
#include <cstdio>

#include "platform/files.h"
#include "ui/qt/chart_view.h"
#include "ui/qt/classic_look.h"
#include "ui/qt/text.h"

namespace platform::ui {
namespace {

// Qt's notes about the host (no runtime folder, fonts it looked for) are no business of a
// console program's reader; what goes wrong with the picture itself is said by the caller.
void quiet_notes(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// The application a picture needs: the program's own when it has one, else one of the
// off-screen platform, which needs no display, for as long as the drawing takes.
std::unique_ptr<QApplication> application_for_pictures() {
    if (QApplication::instance()) return nullptr;
    qInstallMessageHandler(quiet_notes);
    static int argc = 1;
    static char name[] = "kelvo-picture";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    qt::apply_classic_look(*app);
    return app;
}

QByteArray png_of(qt::ChartView& view) {
    QByteArray bytes;
    QPixmap picture = view.grab();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "PNG")) bytes.clear();
    return bytes;
}

// Text stays text in the SVG: a reader can search the title and the labels.
QByteArray svg_of(qt::ChartView& view, const std::string& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(view.size());
    svg.setViewBox(QRect(QPoint(0, 0), view.size()));
    svg.setTitle(qt::to_qt(title));
    QPainter painter;
    if (!painter.begin(&svg)) return {};
    view.render(&painter);
    painter.end();
    return bytes;
}

}  // namespace

std::string save_chart_picture(std::shared_ptr<ChartModel> model, const ChartPicture& picture) {
    if (picture.width < 100 || picture.height < 100) return "the picture is too small";
    auto app = application_for_pictures();
    std::string title = model->frame(picture.width).title;
    QByteArray bytes;
    {
        qt::ChartView view(model, nullptr);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(picture.width, picture.height);
        view.show();
        QApplication::processEvents();
        view.sync();
        QApplication::processEvents();
        bytes = picture.format == PictureFormat::Svg ? svg_of(view, title) : png_of(view);
    }
    if (app) qInstallMessageHandler(nullptr);
    if (bytes.isEmpty()) return "the picture could not be drawn";
    return files::write_whole_file(picture.path, std::string_view(bytes.constData(), bytes.size()));
}

}  // namespace platform::ui
