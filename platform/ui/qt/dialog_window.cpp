/*
 * Shows a Dialog as a window and keeps its widgets in step with it. The constructor makes the
 * controls from the template, groups the radio buttons, lays everything out and then registers an
 * observer with the dialog. A change in the model leads to a queued refresh() on the GUI thread,
 * which applies the state to the widgets. The dialog is not owned: detach() cuts the tie, and
 * methods that can run afterwards test dialog_ for null.
 */
#include "ui/qt/dialog_window.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QShortcut>
#include <utility>

#include "ui/qt/control_factory.h"
#include "ui/qt/control_sync.h"
#include "ui/qt/fonts.h"
#include "ui/qt/picture_painter.h"
#include "ui/qt/text.h"

namespace platform::ui::qt {
namespace {

Qt::WindowFlags window_flags(const DialogTemplate& t, bool owned) {
    // The window manager draws the frame: only the boxes the template asks for are offered,
    // and the size stays the template's unless the dialog is resizable.
    Qt::WindowFlags flags =
        (owned && !(t.style & dialog_style::kAppWindow)) ? Qt::Dialog : Qt::Window;
    // CustomizeWindowHint switches off Qt's default title bar hints, so even the title has to be
    // asked for by name.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t.style & dialog_style::kSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.style & dialog_style::kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (t.style & dialog_style::kResizable) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

}  // namespace

DialogWindow::DialogWindow(Dialog& dialog, QWidget* owner, bool modal)
    : QWidget(owner, window_flags(dialog.templ(), owner != nullptr)),
      dialog_(&dialog),
      units_(base_units(dialog_font(dialog.templ()))),
      link_(std::make_shared<RefreshLink>()) {
    const DialogTemplate& t = dialog.templ();
    setObjectName(QStringLiteral("dialog_%1").arg(t.id));
    // Set before build_controls(): the controls inherit this font, and combo boxes are measured
    // with it when they are placed.
    setFont(dialog_font(t));
    setAutoFillBackground(true);
    // Window modality blocks the owner chain, so without an owner there is nothing to block and
    // the flag is left alone.
    if (modal && owner) setWindowModality(Qt::WindowModal);
    if (t.icon)
        if (const Picture* icon = find_picture(t.icon)) setWindowIcon(picture_icon(*icon));
    title_ = dialog.title();
    setWindowTitle(to_qt(*title_));
    foreground_ = dialog.foreground_requests();

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setAutoFillBackground(true);
    client_->installEventFilter(this);
    build_controls();
    build_radio_groups();

    // The system menu on Alt+Space, help on F1, as the system offers them in every dialog.
    auto* system_menu = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    // The client area starts below the menu bar, so its top left corner puts the menu under the
    // bar.
    connect(system_menu, &QShortcut::activated, this,
            [this] { show_system_menu(mapToGlobal(client_->geometry().topLeft())); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] {
        send({MessageKind::Help, 0, kHelpFromWindow});
    });

    // The menu comes before the layout, because relayout() adds the height of the menu bar to the
    // window.
    sync_menu();
    relayout();
    watch_model();
}

DialogWindow::~DialogWindow() {
    detach();
}

// Lists, combos and charts get a model even when the dialog holds none for them or they have no
// id: an empty one is made, so the code that fills the widgets has something to read.
void DialogWindow::build_controls() {
    for (const ControlTemplate& ct : dialog_->templ().controls) {
        Models models;
        bool listed = ct.kind == ControlKind::ListBox || ct.kind == ControlKind::DropDownList ||
                      ct.kind == ControlKind::DropDownCombo;
        auto state = ct.id >= 0 ? dialog_->control(ct.id) : std::nullopt;
        if (listed)
            models.items = state && state->items ? state->items : std::make_shared<ListBoxModel>();
        if (ct.kind == ControlKind::Chart)
            models.chart = state && state->chart ? state->chart : std::make_shared<ChartModel>();
        controls_.push_back(create_control(ct, std::move(models), units_, client_));
    }
    // Group boxes are frames behind the controls they hold, whatever their template order.
    for (Control& c : controls_)
        if (c.templ.kind == ControlKind::GroupBox) c.widget->lower();
    // A separate loop, because push_back can move the elements while the vector grows, and
    // connect_input() works out each control's position from its address.
    for (Control& c : controls_) connect_input(c);
}

void DialogWindow::build_radio_groups() {
    // A control with the group style starts a group; the radio buttons up to the next such
    // control exclude one another.
    QButtonGroup* current = nullptr;
    // Only the group style ends a group, not a control of another kind. Radio A with the style,
    // radio B, a check box, radio C, then radio D with the style give the groups A, B, C and D
    // alone.
    for (Control& c : controls_) {
        if (c.templ.style & style::kGroup) current = nullptr;
        if (c.templ.kind != ControlKind::RadioButton) continue;
        if (!current) {
            current = new QButtonGroup(this);
            current->setExclusive(true);
            groups_.push_back(current);
        }
        current->addButton(qobject_cast<QAbstractButton*>(c.widget.data()));
        // The same index on several controls is how on_button() finds the buttons to uncheck in
        // the model.
        c.radio_group = static_cast<int>(groups_.size()) - 1;
    }
}

void DialogWindow::watch_model() {
    link_->window = this;
    // The observer holds the shared link and not the window, so a refresh still queued when the
    // window goes away finds a live link with a null window in it.
    std::shared_ptr<RefreshLink> link = link_;
    // The call is posted to the application object, because another thread cannot tell whether the
    // window still exists.
    QObject* gui = QCoreApplication::instance();
    dialog_->set_observer([link, gui] {
        // Any thread: queue one refresh, never touch a widget here.
        if (link->pending.exchange(true)) return;
        QMetaObject::invokeMethod(
            gui,
            [link] {
                // Cleared before the refresh, not after it: a change that arrives while the
                // refresh runs then queues another one instead of being lost.
                link->pending = false;
                if (link->window) link->window->refresh();
            },
            Qt::QueuedConnection);
    });
}

void DialogWindow::relayout() {
    QSize client = template_client_size();
    int bar = menu_bar_height();
    if (!resizable()) {
        setFixedSize(client.width(), client.height() + bar);
    } else {
        // Shown first at the template size; from then on as large as the user made it.
        setMinimumSize(client.width(), client.height() + bar);
        if (!laid_out_) resize(client.width(), client.height() + bar);
        // For a template of 400 x 300 and a bar of 20, the smallest window is 400 x 320. If the
        // user makes it 500 x 420, the client becomes 500 x 400 and place_controls() gets 100 x
        // 100 extra. expandedTo() keeps the extra from going below zero.
        client = client.expandedTo(QSize(width(), height() - bar));
    }
    laid_out_ = true;
    if (menu_bar_) menu_bar_->setGeometry(0, 0, client.width(), bar);
    client_->setGeometry(0, bar, client.width(), client.height());
    place_controls(client - template_client_size());
}

QSize DialogWindow::template_client_size() const {
    return dlu_size(units_, dialog_ ? dialog_->templ().cx : 0, dialog_ ? dialog_->templ().cy : 0);
}

int DialogWindow::menu_bar_height() const {
    // isHidden() and not isVisible(): before the window is first shown its bar is not yet visible,
    // but its height must already count.
    return menu_bar_ && !menu_bar_->isHidden() ? menu_bar_->sizeHint().height() : 0;
}

bool DialogWindow::resizable() const {
    return dialog_ && (dialog_->templ().style & dialog_style::kResizable);
}

// Starts from the home rectangle every time, so repeated resizing does not add up. With 100 extra
// pixels of width, a control at x 300 and 80 wide goes to x 400 with kMoveX, or becomes 180 wide
// with kGrowX.
void DialogWindow::place_controls(QSize extra) {
    for (Control& c : controls_) {
        if (!c.widget) continue;
        QRect r = c.home;
        const std::uint32_t s = c.templ.style;
        if (s & style::kMoveX) r.translate(extra.width(), 0);
        if (s & style::kMoveY) r.translate(0, extra.height());
        if (s & style::kGrowX) r.setWidth(r.width() + extra.width());
        if (s & style::kGrowY) r.setHeight(r.height() + extra.height());
        c.widget->setGeometry(r);
    }
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // relayout() calls resize() only on the first layout, so handling the event here does not
    // start another round of resizing.
    if (resizable()) relayout();
}

// Controls without an id share negative numbers, so a negative id finds nothing. If an id occurs
// twice, the first in template order is returned.
QWidget* DialogWindow::control_widget(int id) const {
    for (const Control& c : controls_)
        if (c.templ.id == id && id >= 0) return c.widget;
    return nullptr;
}

void DialogWindow::refresh() {
    if (!dialog_ || refreshing_) return;
    // Stops a nested refresh and tells the input handlers that signals raised from here on come
    // from the model, not the user.
    refreshing_ = true;
    for (Control& c : controls_) {
        if (c.templ.id >= 0)
            if (auto state = dialog_->control(c.templ.id)) apply_state(c, *state);
        // Asked for static controls with a negative id too, although those have no state to apply.
        if (c.templ.kind == ControlKind::Static) apply_colour(c, dialog_->colour_of(c.templ.id));
    }
    sync_window();
    refreshing_ = false;
    // Runs with the flag cleared, so the callback may itself cause input or another refresh.
    if (on_refresh_) on_refresh_();
}

// Can be called more than once; the destructor calls it as well, and a later call returns at once.
void DialogWindow::detach() {
    if (!dialog_) return;
    dialog_->set_observer({});
    // Removing the observer does not recall a refresh that is already queued; the null window
    // makes that one do nothing.
    link_->window = nullptr;
    for (auto& [id, timer] : timers_) delete timer;
    timers_.clear();
    on_refresh_ = {};
    dialog_ = nullptr;
}

}  // namespace platform::ui::qt
