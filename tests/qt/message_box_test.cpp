// Message boxes: shown as the request says, open to answers from elsewhere while shown.
#include <QAbstractButton>
#include <QMessageBox>
#include <thread>

#include "platform/ui/open_boxes.h"
#include "qt_fixture.h"

namespace kelvo_qt_test {
namespace {

// Reads widgets, so it may be called on the GUI thread only. A box with a parent is still found,
// since Qt counts it as a top-level window.
QMessageBox* shown_box() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// What the box looked like, read on the GUI thread while it was open.
struct Seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QWidget* parent = nullptr;
};

// From another thread: waits for the box to open, has the GUI thread read it, answers it.
std::thread answer_from_elsewhere(Answer answer, Seen& seen, std::atomic<bool>& answered) {
    // The thread keeps references to seen and answered, so both must outlive it, and the caller
    // joins it before reading them. The wait for a box ends after 1000 rounds of 10 ms, about ten
    // seconds.
    return std::thread([answer, &seen, &answered] {
        for (int i = 0; i < 1000 && open_boxes().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto boxes = open_boxes();
        if (boxes.empty()) return;
        std::atomic<bool> read{false};
        // message_box is blocking the GUI thread at this point, but the box's own loop still runs
        // posted tasks.
        front_end().post([&] {
            if (QMessageBox* box = shown_box()) {
                seen = {box->windowTitle(), box->text(), box->icon(), {}, box->parentWidget()};
                for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
            }
            // Set last, and also when no box was found: this thread takes it as the sign that seen
            // is complete and goes on to answer.
            read = true;
        });
        for (int i = 0; i < 1000 && !read; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The reading has to come first, because the box closes once it is answered. The result
        // tells whether the answer was accepted.
        answered = answer_open_box(boxes.front().id, answer);
    });
}

TEST(QtMessageBox, BoxesShowTheirRequestAndReturnTheAnswerGivenElsewhere) {
    struct Case {
        Buttons buttons;
        Icon icon;
        Answer answer;
        QMessageBox::Icon shown_icon;
        int button_count;
    };
    // The first call creates the application, so it is made here, on the test's own thread, before
    // another thread can ask for it.
    front_end();
    for (Case c :
         {Case{Buttons::Ok, Icon::Stop, Answer::Ok, QMessageBox::Critical, 1},
          Case{Buttons::YesNo, Icon::Question, Answer::No, QMessageBox::Question, 2},
          Case{Buttons::OkCancel, Icon::Exclamation, Answer::Cancel, QMessageBox::Warning, 2},
          Case{Buttons::AbortRetryIgnore, Icon::Information, Answer::Retry,
               QMessageBox::Information, 3},
          Case{Buttons::YesNoCancel, Icon::None, Answer::Yes, QMessageBox::NoIcon, 3}}) {
        SCOPED_TRACE(answer_name(c.answer));
        Seen seen;
        std::atomic<bool> answered{false};
        std::thread answerer = answer_from_elsewhere(c.answer, seen, answered);
        // The request's text is in code page 1252 with CR LF line ends. The box is expected to
        // show the bytes AE and B0 as U+00AE and U+00B0, and each CR LF as a single line feed.
        MessageBoxRequest request{false, "Kelvo \xAE", "Output file already exists.\r\n\r\n45\xB0",
                                  c.buttons, c.icon};
        Answer answer = front_end().message_box(request);
        // The join makes the other thread's writes to seen and answered complete and visible
        // before they are checked.
        answerer.join();
        EXPECT_TRUE(answered);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(seen.title, QString::fromUtf8("Kelvo \u00AE"));
        EXPECT_EQ(seen.text, QString::fromUtf8("Output file already exists.\n\n45\u00B0"));
        EXPECT_EQ(seen.icon, c.shown_icon);
        EXPECT_EQ(seen.buttons.size(), c.button_count);
        // The next case's thread takes the first registered box for its own, so one left over here
        // would be answered in its place.
        EXPECT_TRUE(open_boxes().empty());
    }
}

TEST(QtMessageBox, OwnedBoxSitsOnTheMainWindow) {
    RecordingDialog dialog;
    ShownDialog shown(dialog);
    Seen seen;
    std::atomic<bool> answered{false};
    std::thread answerer = answer_from_elsewhere(Answer::Ok, seen, answered);
    // The leading true asks for an owned box, which is what gives it the shown dialog's window as
    // parent.
    Answer answer = front_end().message_box({true, "Kelvo", "Owned", Buttons::Ok, Icon::None});
    answerer.join();
    EXPECT_EQ(answer, Answer::Ok);
    EXPECT_EQ(seen.parent, shown.window());
}

TEST(QtMessageBox, ClickingAButtonAnswersAndUnregistersTheBox) {
    front_end();
    std::uint64_t registered = 0;
    // Posted before the box exists; it stays queued until the box's own loop processes events.
    front_end().post([&] {
        auto boxes = open_boxes();
        if (!boxes.empty()) registered = boxes.front().id;
        QMessageBox* box = shown_box();
        if (!box) return;
        // The button is chosen by its standard role, so the click does not depend on the label's
        // wording.
        for (QAbstractButton* b : box->buttons())
            if (box->standardButton(b) == QMessageBox::No) QTest::mouseClick(b, Qt::LeftButton);
    });
    Answer answer =
        front_end().message_box({false, "Kelvo", "Overwrite?", Buttons::YesNo, Icon::Stop});
    EXPECT_EQ(answer, Answer::No);
    EXPECT_NE(registered, 0u);
    EXPECT_TRUE(open_boxes().empty());
    // An id is of no use once its box has closed: a late answer is refused and cannot reach
    // another box.
    EXPECT_FALSE(answer_open_box(registered, Answer::Yes));
}

}  // namespace
}  // namespace kelvo_qt_test

namespace kelvo_qt_test {
namespace {

TEST(QtMessageBox, AWorkerThreadsBoxIsShownByTheGuiThread) {
    front_end();
    std::atomic<bool> done{false};
    // Cancel is not among the buttons of a Yes/No box, so the Yes expected at the end can only
    // have come from the call.
    Answer answer = Answer::Cancel;
    std::thread worker([&] {
        answer = front_end().message_box(
            {false, "Kelvo", "from a worker", Buttons::YesNo, Icon::Question});
        done = true;
    });
    // The box comes up on this (the GUI) thread while it processes events; another party
    // answers it.
    std::string text;
    std::thread answerer([&] {
        for (int i = 0; i < 1000 && open_boxes().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (open_boxes().empty()) return;
        // The text is copied before the answer is given, since the box leaves the registry after
        // it.
        text = open_boxes().front().request.text;
        answer_open_box(open_boxes().front().id, Answer::Yes);
    });
    // Events must be processed before the joins. The worker is blocked until this thread shows its
    // box, so joining it first would leave both waiting for each other.
    EXPECT_TRUE(wait_until([&] { return done.load(); }));
    worker.join();
    answerer.join();
    EXPECT_EQ(text, "from a worker");
    EXPECT_EQ(answer, Answer::Yes);
}

}  // namespace
}  // namespace kelvo_qt_test

namespace kelvo_qt_test {
namespace {

// Spins without processing events, as the GUI thread does while it waits for a worker.
bool spin_until(const std::atomic<bool>& flag) {
    // Waits up to about ten seconds; the flag's value at the end tells success from a timeout.
    for (int i = 0; i < 1000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return flag;
}

TEST(QtMessageBox, StoppingARunLetsItsWorkersOpenBoxGo) {
    front_end();
    std::stop_source run;
    std::atomic<bool> worker_done{false}, stop_handled{false}, joined_in_time{false};
    // Starts as the opposite of what is expected, so the No checked below must have come from the
    // stopped run.
    Answer answer = Answer::Yes;
    std::thread worker([&] {
        // Lives on the worker's stack around the call and ties the box opened meanwhile to the
        // run's stop token.
        BoxOwner owner(run.get_token());
        answer =
            front_end().message_box({false, "Kelvo", "of the run", Buttons::YesNo, Icon::Question});
        worker_done = true;
    });
    // The stop arrives as a click does: on the GUI thread inside the box's own loop, which then
    // waits for the worker without processing events.
    std::thread stopper([&] {
        for (int i = 0; i < 1000 && open_boxes().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        front_end().post([&] {
            run.request_stop();
            joined_in_time = spin_until(worker_done);
            stop_handled = true;
        });
        // A worker still waiting would never end otherwise.
        if (spin_until(stop_handled) && !joined_in_time)
            for (const auto& box : open_boxes()) answer_open_box(box.id, Answer::Yes);
    });
    // The worker can be released before its box is taken down, as the GUI thread is still spinning
    // then, so the empty registry is waited for as well.
    EXPECT_TRUE(wait_until([&] { return worker_done && stop_handled && open_boxes().empty(); }));
    worker.join();
    stopper.join();
    EXPECT_TRUE(joined_in_time);
    EXPECT_EQ(answer, Answer::No);
    EXPECT_TRUE(open_boxes().empty());
}

TEST(QtMessageBox, ABoxOfARunAlreadyStoppedIsNeverShown) {
    front_end();
    std::stop_source run;
    run.request_stop();
    std::atomic<bool> shown{false}, drained{false};
    std::vector<Answer> answers;
    std::thread worker([&] {
        BoxOwner owner(run.get_token());
        for (Buttons buttons : {Buttons::Ok, Buttons::YesNo, Buttons::OkCancel}) {
            answers.push_back(
                front_end().message_box({false, "Kelvo", "late", buttons, Icon::None}));
            // A single sighting sticks, because each task combines its own result with the earlier
            // ones.
            front_end().post([&] { shown = shown || !open_boxes().empty(); });
        }
    });
    // This join blocks the GUI thread without processing events, so the three calls must return
    // without its help.
    worker.join();
    // Queued behind the worker's tasks. Posted tasks run in order, so once this one has run, the
    // others have had their look at the registry.
    front_end().post([&] { drained = true; });
    EXPECT_TRUE(wait_until([&] { return drained.load(); }));
    EXPECT_FALSE(shown);
    // A stopped run gets the answer that declines, where there is one: Ok for a lone Ok button, No
    // for Yes/No and Cancel for OK/Cancel.
    EXPECT_EQ(answers, (std::vector<Answer>{Answer::Ok, Answer::No, Answer::Cancel}));
    EXPECT_TRUE(open_boxes().empty());
}

}  // namespace
}  // namespace kelvo_qt_test
