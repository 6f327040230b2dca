/*
 * Shows a message box and blocks in a nested event loop until it is answered, either by a click or
 * through the open-box registry from any thread. The box lives on the stack of the running call,
 * and a shared link carries a registry answer to it on the GUI thread. The registration lasts from
 * before the box is shown until its loop has ended. A shown box can also be found by its registry
 * id, which it carries as a widget property.
 */
#include "ui/qt/message_box_qt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <optional>

#include "platform/ui/open_boxes.h"
#include "ui/qt/text.h"

namespace platform::ui::qt {
namespace {

QMessageBox::Icon icon_of(Icon icon) {
    switch (icon) {
        case Icon::Stop:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton button_of(Answer answer) {
    switch (answer) {
        case Answer::Ok:
            return QMessageBox::Ok;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
        case Answer::Retry:
            return QMessageBox::Retry;
        case Answer::Abort:
            return QMessageBox::Abort;
        case Answer::Ignore:
            return QMessageBox::Ignore;
    }
    return QMessageBox::NoButton;
}

// Inverts button_of by trying each answer, so the mapping is written down once; a button outside
// that mapping gives nullopt.
std::optional<Answer> answer_of(QMessageBox::StandardButton button) {
    for (Answer a : {Answer::Ok, Answer::Cancel, Answer::Yes, Answer::No, Answer::Retry,
                     Answer::Abort, Answer::Ignore})
        if (button_of(a) == button) return a;
    return std::nullopt;
}

// The open box's id on its widget, so that a picture of it can be found.
constexpr const char* kBoxIdProperty = "kelvoOpenBoxId";

// Shared with the answer callback, which may outlive the box.
struct BoxLink {
    // Becomes null by itself when the box is destroyed, which is how a late callback notices that
    // there is nothing left to close.
    QPointer<QMessageBox> box;
    std::optional<Answer> answer;
};

}  // namespace

Answer run_message_box(const MessageBoxRequest& request, QWidget* parent,
                       const std::function<void(std::uint64_t)>& opened) {
    QMessageBox box(icon_of(request.icon), to_qt(request.caption), box_text(request.text),
                    QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    std::vector<Answer> answers = answers_of(request.buttons);
    for (Answer a : answers) box.addButton(button_of(a));
    // The first answer in the list is the one Enter gives.
    if (!answers.empty()) box.setDefaultButton(button_of(answers.front()));
    // Closing the box without a button gives its most cautious answer.
    Answer escape = cautious_answer(request.buttons);
    // Qt accepts only a button the box contains as its escape button, so the cautious answer is
    // looked up among the added ones first.
    if (std::find(answers.begin(), answers.end(), escape) != answers.end())
        box.setEscapeButton(button_of(escape));
    // With a parent only that window and its ancestors are blocked; without one there is nothing
    // to attach to, so the whole application is.
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    auto link = std::make_shared<BoxLink>();
    link->box = &box;
    QObject* gui = QCoreApplication::instance();
    std::uint64_t id = register_open_box(request, [link, gui](Answer answer) {
        // Any thread: the box is closed on the GUI thread, if it is still open then.
        QMetaObject::invokeMethod(
            gui,
            [link, answer] {
                // The first registry answer wins: a second one queued before the loop ends finds
                // the answer set and changes nothing.
                if (!link->box || link->answer) return;
                link->answer = answer;
                link->box->done(QMessageBox::Accepted);
            },
            Qt::QueuedConnection);
    });

    // Set before the box is shown, so that a visible box can be found by its id from the start.
    box.setProperty(kBoxIdProperty, QVariant::fromValue<qulonglong>(id));

    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    box.show();
    if (opened) opened(id);
    while (box.isVisible()) loop.exec();
    unregister_open_box(id);
    box.hide();

    // A registry answer closes the box without a click, so it is checked before the clicked
    // button. If neither exists, the cautious answer stands.
    if (link->answer) return *link->answer;
    if (auto* clicked = box.clickedButton())
        if (auto a = answer_of(box.standardButton(clicked))) return *a;
    return escape;
}

QWidget* shown_message_box(std::uint64_t box_id) {
    // The box is a local of its running call and no list holds it, so the search goes over the
    // top-level widgets. It has to run on the GUI thread, like other widget access.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        QVariant id = box->property(kBoxIdProperty);
        if (id.isValid() && id.toULongLong() == box_id) return box;
    }
    return nullptr;
}

}  // namespace platform::ui::qt
