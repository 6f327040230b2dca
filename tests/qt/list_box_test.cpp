// The results pane: lines added straight to the list, any number of them, from any thread.
#include <QListView>
#include <QScrollBar>
#include <thread>

#include "qt_fixture.h"

namespace kelvo_qt_test {
namespace {

// Adds lines to the list model, often past the dialog, and checks that the Qt view catches up with
// the right rows, text and scroll position. Changes to the model are not expected to show at once,
// so tests wait for the row count before they read rows. Growth must arrive as inserted rows and
// clearing must drop the old ones, even if new lines follow directly. This helper asks for a row
// that lies wholly inside the viewport; a partly shown one does not count.
bool row_visible(QListView* view, int row) {
    QRect r = view->visualRect(view->model()->index(row, 0));
    return r.isValid() && view->viewport()->rect().contains(r);
}

std::string line(int i) {
    return "Line " + std::to_string(i) + " at 45\xB0";
}

TEST(QtListBox, AMillionLinesShowWithoutCopiesAndTheNewestInView) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    auto* view = shown.control<QListView>(kLines);
    ASSERT_NE(view, nullptr);
    // Lines go straight into the list, as the program adds results: the dialog is not told.
    ListBoxModel* lines = dialog.list(kLines);
    constexpr int kCount = 1'000'000;
    for (int i = 0; i < kCount; ++i) lines->add(line(i));
    // Asks for the last line at the top; since nothing follows it, the test is content if that row
    // is in view.
    lines->set_top_index(kCount - 1);
    ASSERT_TRUE(wait_until([&] { return view->model()->rowCount() == kCount; }, 60000));
    ASSERT_TRUE(wait_until([&] { return row_visible(view, kCount - 1); }));
    QModelIndex last = view->model()->index(kCount - 1, 0);
    // The model holds the degree sign as the single byte 0xB0, and the view must hand it out as
    // U+00B0.
    EXPECT_EQ(last.data().toString(), QString::fromUtf8("Line 999999 at 45\u00B0"));
    EXPECT_FALSE(row_visible(view, 0));

    // More lines from a worker: announced as appended rows, scrolled into view.
    std::thread worker([&] {
        // add() returns the new line's index, which goes straight to set_top_index(), so the view
        // follows the newest line.
        for (int i = kCount; i < kCount + 5; ++i) lines->set_top_index(lines->add(line(i)));
    });
    // The join blocks this thread, which also runs the event loop, so adding lines must not wait
    // for the window or both threads would hang.
    worker.join();
    ASSERT_TRUE(wait_until([&] { return view->model()->rowCount() == kCount + 5; }));
    EXPECT_TRUE(wait_until([&] { return row_visible(view, kCount + 4); }));
    EXPECT_EQ(view->model()->index(kCount + 4, 0).data().toString().toStdString(),
              "Line 1000004 at 45\u00B0");
}

TEST(QtListBox, RowsAreAppendedNotReset) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    auto* view = shown.control<QListView>(kLines);
    ListBoxModel* lines = dialog.list(kLines);
    for (int i = 0; i < 10; ++i) lines->add(line(i));
    // The first ten rows must be in the view before the signals are connected, or they would be
    // counted as well.
    ASSERT_TRUE(wait_until([&] { return view->model()->rowCount() == 10; }));
    int inserted = 0, resets = 0;
    // Both ends of the range are included, so one signal for rows 10 to 14 adds 5, just as five
    // signals of one row would.
    QObject::connect(
        view->model(), &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    for (int i = 10; i < 15; ++i) lines->add(line(i));
    ASSERT_TRUE(wait_until([&] { return view->model()->rowCount() == 15; }));
    EXPECT_EQ(inserted, 5);
    EXPECT_EQ(resets, 0);
}

TEST(QtListBox, ClearingResetsTheRowsEvenWhenRefilledAtOnce) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    auto* view = shown.control<QListView>(kLines);
    ListBoxModel* lines = dialog.list(kLines);
    for (int i = 0; i < 10; ++i) lines->add(line(i));
    ASSERT_TRUE(wait_until([&] { return view->model()->rowCount() == 10; }));
    // Cleared and refilled with more lines before the window looks again.
    lines->reset();
    // Going from 10 to 12 looks like two appended rows if the count is all one compares; the text
    // of row 0 is what shows that the old lines are gone.
    for (int i = 0; i < 12; ++i) lines->add("after " + std::to_string(i));
    ASSERT_TRUE(wait_until([&] { return view->model()->rowCount() == 12; }));
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), "after 0");
    lines->reset();
    EXPECT_TRUE(wait_until([&] { return view->model()->rowCount() == 0; }));
}

TEST(QtListBox, DialogStringsAndSelectionStyleApply) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    auto* view = shown.control<QListView>(kLines);
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // The returned value is the new line's index, 0 in an empty list.
    EXPECT_EQ(dialog.add_string(kLines, "through the dialog"), 0);
    ASSERT_TRUE(wait_until([&] { return view->model()->rowCount() == 1; }));
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), "through the dialog");
}

TEST(QtListBox, HorizontalExtentIsHowFarTheLinesScroll) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    auto* view = shown.control<QListView>(kLines);
    dialog.add_string(kLines, "short");
    ASSERT_TRUE(wait_until([&] { return view->model()->rowCount() == 1; }));
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    dialog.set_horizontal_extent(kLines, 1024);
    ASSERT_TRUE(wait_until([&] { return view->horizontalScrollBar()->maximum() > 0; }));
    // A scroll bar's maximum is the content width less the visible part, so the two are added: a
    // viewport of 300 would go with a maximum near 724. The tolerance of 4 leaves room for small
    // margins.
    EXPECT_NEAR(view->horizontalScrollBar()->maximum() + view->viewport()->width(), 1024, 4);
}

}  // namespace
}  // namespace kelvo_qt_test
