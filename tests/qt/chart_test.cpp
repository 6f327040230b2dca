// A chart control: its model's frames drawn as series, rebuilt only when the model moves, and
// its picture written alone.
#include <QChart>
#include <QFile>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTemporaryDir>
#include <atomic>

#include "platform/ui/chart_picture.h"
#include "qt_fixture.h"
#include "ui/qt/chart_view.h"

namespace kelvo_qt_test {
namespace {

// Shows a dialog that holds a single chart, gives it a builder returning a fixed frame, and checks
// what becomes of that frame in the Qt chart, its legend and a saved picture. The tests share one
// template and one frame, so the counts, names and colours they expect come from two_curves. A
// builder is set before the dialog is shown, and a test waits for the known number of visible
// series before it looks at anything else, as the widget may catch up with the model later.
constexpr int kChart = 200;

const DialogTemplate& chart_template() {
    static const DialogTemplate templ = [] {
        DialogTemplate t;
        t.id = 903;
        t.caption = "Chart";
        t.cx = 300;
        t.cy = 160;
        t.controls = {{kChart, ControlKind::Chart, "", style::kNone, 0, 0, 300, 160}};
        return t;
    }();
    return templ;
}

// Two curves: one in two pieces on the left axis, one on the right.
ChartFrame two_curves(int width) {
    ChartFrame f;
    f.x_min = 0;
    f.x_max = 60000;
    f.left = {
        "\xB0"
        "C",
        20, 110};
    f.right = {"MHz", 0, 2500};
    f.curves.push_back({"DTS 0",
                        {200, 0, 0},
                        ChartAxis::Left,
                        false,
                        {{{0, 40}, {10000, 50}},
                         {{30000, 60}, {40000, 70}, {50000, static_cast<double>(width)}}}});
    f.curves.push_back(
        {"MHz 0", {0, 120, 0}, ChartAxis::Right, true, {{{0, 2000}, {50000, 1000}}}});
    f.levels.push_back(
        {"TjMax 100\xB0"
         "C",
         100,
         {140, 0, 0}});
    f.spans.push_back({40000, 50000, {230, 40, 40}, 0, "TM 0"});
    f.lanes = 1;
    f.label_rows = 2;
    f.markers.push_back({30000, "Throttled at 60%", {210, 0, 0}});
    return f;
}

// Hidden series are left out, so the counts speak of what is on screen. Any other kind of widget
// gives an empty list, which fails a wait instead of crashing.
std::vector<QLineSeries*> shown_series(QWidget* widget) {
    std::vector<QLineSeries*> out;
    auto* view = qobject_cast<qt::ChartView*>(widget);
    if (!view) return out;
    for (QAbstractSeries* s : view->chart()->series())
        if (s->isVisible()) out.push_back(qobject_cast<QLineSeries*>(s));
    return out;
}

TEST(QtChart, AFrameIsDrawnAsOneSeriesAndOneLegendEntryACurve) {
    RecordingDialog dialog(chart_template());
    std::atomic<int> built{0}, width{0};
    dialog.chart(kChart)->set_builder([&](int w) {
        ++built;
        width = w;
        return two_curves(w);
    });
    ShownDialog shown(dialog);
    QWidget* widget = front_end().control_widget(dialog, kChart);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(wait_until([&] { return shown_series(widget).size() == 2; }));
    EXPECT_EQ(width, widget->width()) << "frames are built for the control's width";
    auto* view = qobject_cast<qt::ChartView*>(widget);
    EXPECT_EQ(view->shown_frame().curves.at(0).pieces.at(1).back(),
              (ChartPoint{50000, 1.0 * width}));
    auto series = shown_series(widget);
    EXPECT_EQ(series[0]->name(), "DTS 0");
    EXPECT_EQ(series[1]->pen().style(), Qt::DashLine);
    auto legend_entries = [&] {
        int n = 0;
        for (QLegendMarker* m : view->chart()->legend()->markers()) n += m->isVisible();
        return n;
    };
    EXPECT_TRUE(wait_until([&] { return legend_entries() == 2; })) << legend_entries();

    // Nothing new, nothing built; an invalidation builds once more, with fewer curves now.
    int before = built;
    dialog.set_text(kChart, "");  // a refresh that does not touch the chart
    QTest::qWait(50);
    EXPECT_EQ(built, before);
    dialog.chart(kChart)->set_builder([](int w) {
        ChartFrame f = two_curves(w);
        f.curves.pop_back();
        return f;
    });
    ASSERT_TRUE(wait_until([&] { return shown_series(widget).size() == 1; }));
}

// A log of thousands of runs: as many series as curves, not as pieces.
TEST(QtChart, ACurveOfManyPiecesIsStillOneSeries) {
    RecordingDialog dialog(chart_template());
    dialog.chart(kChart)->set_builder([](int w) {
        ChartFrame f = two_curves(w);
        f.curves[0].pieces.clear();
        for (int i = 0; i < 10000; ++i) f.curves[0].pieces.push_back({{i * 6.0, 40.0 + i % 30}});
        return f;
    });
    ShownDialog shown(dialog);
    QWidget* widget = front_end().control_widget(dialog, kChart);
    ASSERT_TRUE(wait_until([&] {
        auto* view = qobject_cast<qt::ChartView*>(widget);
        return view && !view->shown_frame().curves.empty();
    }));
    EXPECT_EQ(qobject_cast<qt::ChartView*>(widget)->chart()->series().size(), 2);
    EXPECT_EQ(shown_series(widget).size(), 2u);
}

TEST(QtChart, TheChartsPictureIsWrittenAloneAndShowsItsSpanAndLines) {
    RecordingDialog dialog(chart_template());
    dialog.chart(kChart)->set_builder(two_curves);
    ShownDialog shown(dialog);
    QWidget* widget = front_end().control_widget(dialog, kChart);
    ASSERT_TRUE(wait_until([&] { return shown_series(widget).size() == 2; }));
    QTemporaryDir dir;  // this test's own
    ASSERT_TRUE(dir.isValid());
    std::string path = dir.filePath("kelvo_qt_chart.png").toStdString();
    ASSERT_TRUE(front_end().save_control_picture(dialog, kChart, path));
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), widget->size() * widget->devicePixelRatioF());
    int tjmax = 0, marker = 0, curve = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = image.pixel(x, y) | 0xFF000000u;
            tjmax += p == qRgb(140, 0, 0);
            marker += p == qRgb(210, 0, 0);
            curve += p == qRgb(200, 0, 0);
        }
    EXPECT_GT(tjmax, 100);
    EXPECT_GT(marker, 20);
    EXPECT_GT(curve, 20);
    // The clock times under the plot: dark text in the rows just below it.
    QRectF plot = qobject_cast<qt::ChartView*>(widget)->chart()->plotArea();
    int text = 0;
    for (int y = static_cast<int>(plot.bottom()) + 3;
         y < static_cast<int>(plot.bottom()) + 16 && y < image.height(); ++y)
        for (int x = static_cast<int>(plot.left()); x < static_cast<int>(plot.right()); ++x)
            text += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(text, 30) << "the time axis's labels";
    EXPECT_FALSE(front_end().save_control_picture(dialog, 999, path)) << "no such control";
}

// Dark pixels in the rows above the plot's lanes and marker labels: where the title goes.
int title_ink(const QImage& image) {
    int ink = 0;
    for (int y = 0; y < 16 && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 100;
    return ink;
}

TEST(QtChart, AFramesTitleIsDrawnAboveThePlotIntoItsPicture) {
    for (bool titled : {false, true}) {
        SCOPED_TRACE(titled);
        RecordingDialog dialog(chart_template());
        dialog.chart(kChart)->set_builder([titled](int width) {
            ChartFrame f = two_curves(width);
            if (titled) f.title = "run.jsonl: 2027-01-04";
            return f;
        });
        ShownDialog shown(dialog);
        QWidget* widget = front_end().control_widget(dialog, kChart);
        ASSERT_TRUE(wait_until([&] { return shown_series(widget).size() == 2; }));
        QTemporaryDir dir;
        std::string path = dir.filePath("titled.png").toStdString();
        ASSERT_TRUE(front_end().save_control_picture(dialog, kChart, path));
        QImage image(QString::fromStdString(path));
        if (titled)
            EXPECT_GT(title_ink(image), 30);
        else
            EXPECT_EQ(title_ink(image), 0);
    }
}

// A chart drawn to a file without a window: the size asked, its texts in an SVG, and a write
// that fails leaves nothing.
TEST(QtChart, AModelIsDrawnToAPngOrAnSvgFile) {
    auto model = std::make_shared<ChartModel>();
    model->set_builder([](int width) {
        ChartFrame f = two_curves(width);
        f.title = "run.csv: 2027-01-04";
        return f;
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string png = dir.filePath("chart.png").toStdString();
    EXPECT_EQ(save_chart_picture(model, {png, PictureFormat::Png, 640, 360}), "");
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 360));
    EXPECT_GT(title_ink(image), 30);
    int curve = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            curve += (image.pixel(x, y) | 0xFF000000u) == qRgb(200, 0, 0);
    EXPECT_GT(curve, 20) << "the curve, not a blank picture";

    std::string svg = dir.filePath("chart.svg").toStdString();
    EXPECT_EQ(save_chart_picture(model, {svg, PictureFormat::Svg, 640, 360}), "");
    QFile file(QString::fromStdString(svg));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("viewBox=\"0 0 640 360\"")) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(">run.csv: 2027-01-04</text>"));
    EXPECT_TRUE(text.contains(">Throttled at 60%</text>"));

    std::string nowhere = dir.filePath("no/chart.png").toStdString();
    EXPECT_EQ(save_chart_picture(model, {nowhere, PictureFormat::Png, 640, 360}),
              "No such file or directory");
    EXPECT_EQ(save_chart_picture(model, {png, PictureFormat::Png, 50, 360}),
              "the picture is too small");
}

}  // namespace
}  // namespace kelvo_qt_test
