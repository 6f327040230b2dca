// Modal runs: the nested loop ends with the dialog, or with a quit for every level at once.
#include <QPushButton>
#include <thread>

#include "platform/ui/open_boxes.h"
#include "qt_fixture.h"

namespace kelvo_qt_test {
namespace {

TEST(QtModal, RunModalReturnsTheResultOfTheButtonPressed) {
    RecordingDialog dialog;
    std::vector<MessageKind> order;
    dialog.route(MessageKind::InitDialog, -1, [&](const Message&) {
        order.push_back(MessageKind::InitDialog);
        front_end().post([&] {
            auto* ok = qobject_cast<QPushButton*>(front_end().control_widget(dialog, kIdOk));
            if (ok && ok->isVisible()) QTest::mouseClick(ok, Qt::LeftButton);
        });
    });
    dialog.route(MessageKind::Destroy, -1,
                 [&](const Message&) { order.push_back(MessageKind::Destroy); });
    EXPECT_EQ(front_end().run_modal(dialog), kIdOk);
    EXPECT_EQ(order, (std::vector<MessageKind>{MessageKind::InitDialog, MessageKind::Destroy}));
    EXPECT_EQ(front_end().window_of(dialog), nullptr);
    EXPECT_FALSE(dialog.shown());
    EXPECT_FALSE(front_end().quit_posted());
}

TEST(QtModal, AnEndFromAWorkerThreadEndsTheLoop) {
    RecordingDialog dialog;
    std::thread worker;
    dialog.route(MessageKind::InitDialog, -1, [&](const Message&) {
        worker = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            dialog.end_dialog(7);
        });
    });
    EXPECT_EQ(front_end().run_modal(dialog), 7);
    worker.join();
}

TEST(QtModal, ModalDialogsOpenedInsideAnotherReturnInTurn) {
    RecordingDialog outer, inner;
    int inner_result = 0;
    QWidget* inner_owner = nullptr;
    Qt::WindowModality inner_modality = Qt::NonModal;
    outer.route(MessageKind::InitDialog, -1, [&](const Message&) {
        front_end().post([&] {
            inner_result = front_end().run_modal(inner);
            outer.end_dialog(5);
        });
    });
    inner.route(MessageKind::InitDialog, -1, [&](const Message&) {
        front_end().post([&] {
            // The inner dialog stays above the outer one and blocks it.
            if (QWidget* w = front_end().window_of(inner)) {
                inner_owner = w->parentWidget();
                inner_modality = w->windowModality();
            }
            inner.end_dialog(6);
        });
    });
    QWidget* outer_window = nullptr;
    front_end().post([&] { outer_window = front_end().window_of(outer); });
    EXPECT_EQ(front_end().run_modal(outer), 5);
    EXPECT_EQ(inner_result, 6);
    EXPECT_NE(outer_window, nullptr);
    EXPECT_EQ(inner_owner, outer_window);
    EXPECT_EQ(inner_modality, Qt::WindowModal);
}

TEST(QtModal, PostQuitEndsEveryNestedLoopWithMinusOne) {
    // A quit is for good: a front-end of its own, on the same application, takes it.
    static int argc = 1;
    static char name[] = "quit";
    static char* argv[] = {name, nullptr};
    front_end();
    QtFrontEnd quitting(argc, argv);
    RecordingDialog outer, inner;
    int inner_result = 0;
    outer.route(MessageKind::InitDialog, -1, [&](const Message&) {
        quitting.post([&] { inner_result = quitting.run_modal(inner); });
    });
    std::thread quitter;
    inner.route(MessageKind::InitDialog, -1,
                [&](const Message&) { quitter = std::thread([&] { quitting.post_quit(3); }); });
    EXPECT_EQ(quitting.run_modal(outer), -1);
    quitter.join();
    EXPECT_EQ(inner_result, -1);
    EXPECT_TRUE(quitting.quit_posted());
    EXPECT_EQ(quitting.quit_code(), 3);
    // The first code stays.
    quitting.post_quit(9);
    EXPECT_EQ(quitting.quit_code(), 3);
    // After a quit a modal dialog still gets its InitDialog and Destroy, but no loop.
    RecordingDialog late;
    late.record(MessageKind::InitDialog);
    late.record(MessageKind::Destroy);
    EXPECT_EQ(quitting.run_modal(late), -1);
    EXPECT_EQ(late.seen(MessageKind::InitDialog).size(), 1u);
    EXPECT_EQ(late.seen(MessageKind::Destroy).size(), 1u);
}

TEST(QtModal, BoxesAreShownAndAnsweredAlsoAfterAQuit) {
    // A failing start-up posts its quit before it says why: the box must still be seen.
    static int argc = 1;
    static char name[] = "quit-box";
    static char* argv[] = {name, nullptr};
    front_end();
    QtFrontEnd quitting(argc, argv);
    auto answer_when_open = [](Answer answer) {
        return std::thread([answer] {
            for (int i = 0; i < 1000 && open_boxes().empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!open_boxes().empty()) answer_open_box(open_boxes().front().id, answer);
        });
    };
    // Asked after the quit.
    quitting.post_quit(1);
    std::thread answerer = answer_when_open(Answer::Yes);
    EXPECT_EQ(quitting.message_box({false, "Kelvo", "Overwrite?", Buttons::YesNo, Icon::Stop}),
              Answer::Yes);
    answerer.join();
    // Open when a quit comes: the quit's end of the loops leaves it open.
    std::thread quitter([&] {
        for (int i = 0; i < 1000 && open_boxes().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Posted before the answer, so the box has seen the quit when the answer comes.
        quitting.post_quit(2);
        if (!open_boxes().empty()) answer_open_box(open_boxes().front().id, Answer::Retry);
    });
    EXPECT_EQ(quitting.message_box({false, "Kelvo", "Retry?", Buttons::RetryCancel, Icon::None}),
              Answer::Retry);
    quitter.join();
    EXPECT_TRUE(open_boxes().empty());
}

TEST(QtModal, PostedTasksRunOnTheGuiThreadFromAnyThread) {
    front_end();
    const auto gui = std::this_thread::get_id();
    std::atomic<int> ran{0}, elsewhere{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                front_end().post([&] {
                    ++ran;
                    if (std::this_thread::get_id() != gui) ++elsewhere;
                });
        });
    for (auto& p : posters) p.join();
    EXPECT_TRUE(wait_until([&] { return ran == 400; }));
    EXPECT_EQ(elsewhere, 0);
}

}  // namespace
}  // namespace kelvo_qt_test
