#include "platform/ui/qt_front_end.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include <QApplication>
#include <QThread>

#include "platform/ui/open_boxes.h"
#include "ui/qt/classic_look.h"
#include "ui/qt/front_end_impl.h"
#include "ui/qt/message_box_qt.h"
#include "ui/qt/text.h"

namespace platform::ui {

qt::DialogWindow* QtFrontEnd::Impl::window_of(const Dialog& dialog) const {
    for (const Shown& s : windows)
        if (s.dialog == &dialog && s.window) return s.window;
    return nullptr;
}

QWidget* QtFrontEnd::Impl::main_window() const {
    for (const Shown& s : windows)
        if (s.window && s.dialog->shown()) return s.window;
    return nullptr;
}

QWidget* QtFrontEnd::Impl::owner_for(const Dialog& dialog, bool modal) const {
    // A dialog stays above its parent's window; a modal one without a parent stays above
    // the innermost modal window, which it blocks, as the system's dialog boxes do.
    if (dialog.parent())
        if (auto* w = window_of(*dialog.parent())) return w;
    if (!modal) return nullptr;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (it->modal && it->window) return it->window;
    return nullptr;
}

void QtFrontEnd::Impl::forget(const Dialog& dialog) {
    std::erase_if(windows, [&](const Shown& s) { return s.dialog == &dialog || !s.window; });
}

bool QtFrontEnd::display_missing() {
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
           !std::getenv("QT_QPA_PLATFORM");
}

QtFrontEnd::QtFrontEnd(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
    if (!QApplication::instance()) {
        // Without a display the windows are drawn off screen, so that the program still runs.
        if (display_missing()) qputenv("QT_QPA_PLATFORM", "offscreen");
        impl_->owned_app = std::make_unique<QApplication>(argc, argv);
    }
    auto* app = qobject_cast<QApplication*>(QApplication::instance());
    if (app) {
        qt::apply_classic_look(*app);
        // The program ends when its main dialog returns, not when a window closes.
        app->setQuitOnLastWindowClosed(false);
    }
    impl_->relay = std::make_unique<QObject>();
}

QtFrontEnd::~QtFrontEnd() {
    for (auto& s : impl_->windows)
        if (s.window) {
            s.window->detach();
            delete s.window;
        }
    impl_->windows.clear();
    delete impl_->text_window;
    impl_->relay.reset();
}

int QtFrontEnd::run_modal(Dialog& dialog) {
    auto* window = new qt::DialogWindow(dialog, impl_->owner_for(dialog, true), true);
    impl_->windows.push_back({&dialog, window, true});
    dialog.reset_end();
    dialog.show_window(ShowCommand::Show);
    dialog.send({MessageKind::InitDialog});
    window->refresh();  // shows the window with what InitDialog set up

    QEventLoop loop;
    window->set_on_refresh([&] {
        if (dialog.ended()) loop.quit();
    });
    impl_->loops.push_back(&loop);
    while (!dialog.ended() && !quit_posted()) loop.exec();
    impl_->loops.pop_back();
    window->set_on_refresh({});

    dialog.send({MessageKind::Destroy});
    dialog.show_window(ShowCommand::Hide);
    window->detach();
    window->hide();
    impl_->forget(dialog);
    // Later: the call that ended the dialog may still be running in one of its widgets.
    window->deleteLater();
    return quit_posted() ? -1 : dialog.result();
}

void QtFrontEnd::show_modeless(Dialog& dialog) {
    auto* window = new qt::DialogWindow(dialog, impl_->owner_for(dialog, false), false);
    impl_->windows.push_back({&dialog, window, false});
    dialog.show_window(ShowCommand::Show);
    dialog.send({MessageKind::InitDialog});
    window->refresh();
}

void QtFrontEnd::destroy_modeless(Dialog& dialog) {
    dialog.send({MessageKind::Destroy});
    dialog.show_window(ShowCommand::Hide);
    if (auto* window = impl_->window_of(dialog)) {
        window->detach();
        window->hide();
        window->deleteLater();
    }
    impl_->forget(dialog);
}

Answer QtFrontEnd::message_box(const MessageBoxRequest& request) {
    if (QThread::currentThread() != qApp->thread()) return worker_message_box(request);
    QWidget* parent = request.owned_by_main_window ? impl_->main_window() : nullptr;
    return qt::run_message_box(request, parent);
}

Answer QtFrontEnd::worker_message_box(const MessageBoxRequest& request) {
    // The GUI thread shows the box; the worker waits for its answer, or until the run it works
    // for stops and lets the box go (whoever stops a run may be the GUI thread itself).
    struct Pending {
        std::mutex mutex;
        std::condition_variable_any done;
        std::optional<Answer> answer;
        bool let_go = false;
        std::uint64_t box_id = 0;  // while shown
    };
    auto pending = std::make_shared<Pending>();
    post([this, request, pending] {
        {
            std::lock_guard lock(pending->mutex);
            if (pending->let_go) return;
        }
        QWidget* parent = request.owned_by_main_window ? impl_->main_window() : nullptr;
        Answer answer = qt::run_message_box(request, parent, [pending](std::uint64_t id) {
            std::lock_guard lock(pending->mutex);
            pending->box_id = id;
        });
        std::lock_guard lock(pending->mutex);
        pending->answer = answer;
        pending->done.notify_all();
    });
    const Answer cautious = cautious_answer(request.buttons);
    {
        std::unique_lock lock(pending->mutex);
        if (pending->done.wait(lock, box_owner_stop(), [&] { return pending->answer.has_value(); }))
            return *pending->answer;
        pending->let_go = true;
    }
    // Both run on the GUI thread, so the box is either not shown yet (and never will be) or
    // open now, and then closed.
    post([pending, cautious] {
        std::uint64_t id = 0;
        {
            std::lock_guard lock(pending->mutex);
            id = pending->box_id;
        }
        if (id) answer_open_box(id, cautious);
    });
    return cautious;
}

void QtFrontEnd::post(std::function<void()> task) {
    QMetaObject::invokeMethod(
        impl_->relay.get(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void QtFrontEnd::post_quit(int code) {
    {
        std::lock_guard lock(impl_->quit_mutex);
        if (!impl_->quit) impl_->quit_code = code;
        impl_->quit = true;
    }
    Impl* impl = impl_.get();
    QMetaObject::invokeMethod(
        impl_->relay.get(),
        [impl] {
            for (QEventLoop* loop : impl->loops) loop->quit();
        },
        Qt::QueuedConnection);
}

bool QtFrontEnd::quit_posted() const {
    return impl_->quit;
}

int QtFrontEnd::quit_code() const {
    std::lock_guard lock(impl_->quit_mutex);
    return impl_->quit_code;
}

std::optional<PixelRect> QtFrontEnd::control_geometry(Dialog& dialog, int control_id) {
    QWidget* widget = control_widget(dialog, control_id);
    if (!widget) return std::nullopt;
    QRect r = widget->geometry();
    return PixelRect{r.x(), r.y(), r.width(), r.height()};
}

bool QtFrontEnd::show_text_file(const std::string& title, const std::filesystem::path& file) {
    auto text = qt::read_text_file(file);
    if (!text) return false;
    auto show = [impl = impl_.get(), title = qt::to_qt(title), text = *text] {
        if (!impl->text_window) impl->text_window = new qt::TextWindow;
        impl->text_window->show_text(title, text);
    };
    if (QThread::currentThread() == qApp->thread())
        show();
    else
        post(show);
    return true;
}

QWidget* QtFrontEnd::text_window() const {
    return impl_->text_window;
}

QWidget* QtFrontEnd::window_of(Dialog& dialog) const {
    return impl_->window_of(dialog);
}

QWidget* QtFrontEnd::control_widget(Dialog& dialog, int control_id) const {
    auto* window = impl_->window_of(dialog);
    return window ? window->control_widget(control_id) : nullptr;
}

}  // namespace platform::ui
