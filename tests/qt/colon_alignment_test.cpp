// Colons lined up in the face the front-end draws, the texts staying as the system gives them:
// where the split falls, the column a list's colons go to, and the ink of drawn labels.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QListView>
#include <optional>
#include <set>

#include "qt_fixture.h"
#include "ui/qt/colon_alignment.h"
#include "ui/qt/control_factory.h"

namespace {

using namespace platform::ui;
using platform::ui::qt::colon_columns;
using platform::ui::qt::split_at_colon;

TEST(ColonSplit, FallsAtTheFirstColonWithoutThePadding) {
    struct Case {
        const char* text;
        bool text_after;
        std::optional<std::pair<const char*, const char*>> split;
    };
    const Case cases[] = {
        {"CPUID      :", false, std::pair{"CPUID", ":"}},
        {"Maximum Frequency          :", false, std::pair{"Maximum Frequency", ":"}},
        {"Low Temperature Interrupt Enable  : Enabled ", true,
         std::pair{"Low Temperature Interrupt Enable", ": Enabled "}},
        {"Threshold#1 : Enabled,  78 \xC2\xB0"
         "C ",
         true,
         std::pair{"Threshold#1",
                   ": Enabled,  78 \xC2\xB0"
                   "C "}},
        {"==Processor 0 details== :", true, std::nullopt},  // a heading: nothing after it
        {"==Processor 0 details== :", false, std::pair{"==Processor 0 details==", ":"}},
        {"=== Digital Thermal Sensor Info ===", true, std::nullopt},
        {": alone", true, std::nullopt},
        {"   : nothing before", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto split = split_at_colon(QString::fromUtf8(c.text), c.text_after);
        ASSERT_EQ(split.has_value(), c.split.has_value());
        if (!split) continue;
        EXPECT_EQ(split->label.toStdString(), c.split->first);
        EXPECT_EQ(split->rest.toStdString(), c.split->second);
    }
}

TEST(ColonColumns, EveryRowWithALabelHasItsColonAfterTheWidest) {
    kelvo_qt_test::front_end();  // the application, for the fonts
    QFontMetrics metrics(QApplication::font());
    QStringList rows = {"==Processor 0 details== :", "Threshold#1 : Disabled ",
                        "High Temperature Interrupt Enable : Disabled ",
                        "THERMTRIP# Interrupt Enable      : Disabled ", " "};
    auto columns = colon_columns(metrics, rows);
    ASSERT_EQ(columns.size(), 5u);
    int expected = metrics.horizontalAdvance("High Temperature Interrupt Enable") +
                   metrics.horizontalAdvance(' ');
    EXPECT_EQ(columns, (std::vector<int>{-1, expected, expected, expected, -1}));
}

// The rightmost dark column of a drawn label: where its colon ends.
int ColonInk(QWidget& label) {
    QImage image = label.grab().toImage();
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) return x;
    return -1;
}

TEST(ColonLabel, LabelsOfATemplateHaveTheirColonsInOneColumn) {
    kelvo_qt_test::front_end();
    QWidget client;
    qt::BaseUnits units = qt::base_units(QApplication::font());
    std::vector<QWidget*> aligned, plain;
    for (const char* text : {"Processor  :", "CPUID      :", "Maximum Frequency          :",
                             "ACPI Thermal Zone Temp  :"}) {
        ControlTemplate t{-1, ControlKind::Static, text, style::kAlignColons, 0, 0, 100, 8};
        aligned.push_back(qt::create_control(t, {}, units, &client).widget);
        t.style = style::kNone;
        plain.push_back(qt::create_control(t, {}, units, &client).widget);
    }
    std::set<int> aligned_ink, plain_ink;
    for (QWidget* w : aligned) {
        EXPECT_EQ(static_cast<QLabel*>(w)->text().endsWith(QStringLiteral("  :")) ||
                      static_cast<QLabel*>(w)->text().endsWith(QStringLiteral(" :")),
                  true)
            << "the text is kept";
        aligned_ink.insert(ColonInk(*w));
    }
    for (QWidget* w : plain) plain_ink.insert(ColonInk(*w));
    EXPECT_EQ(aligned_ink.size(), 1u) << "one column";
    EXPECT_GT(*aligned_ink.begin(), 0);
    EXPECT_GT(plain_ink.size(), 1u) << "the padding alone does not line them up in this face";
}

TEST(ColonLabel, AListWithTheStyleDrawsItsRowsThroughTheColonDelegate) {
    kelvo_qt_test::front_end();
    QWidget client;
    qt::BaseUnits units = qt::base_units(QApplication::font());
    auto lines = std::make_shared<ListBoxModel>();
    ControlTemplate t{7, ControlKind::ListBox, "", style::kAlignColons, 0, 0, 200, 100};
    auto* view =
        qobject_cast<QListView*>(qt::create_control(t, {lines, nullptr}, units, &client).widget);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(dynamic_cast<qt::ColonDelegate*>(view->itemDelegate()), nullptr);
    t.style = style::kNone;
    auto* other =
        qobject_cast<QListView*>(qt::create_control(t, {lines, nullptr}, units, &client).widget);
    EXPECT_EQ(dynamic_cast<qt::ColonDelegate*>(other->itemDelegate()), nullptr);
}

}  // namespace
