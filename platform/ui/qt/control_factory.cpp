#include "ui/qt/control_factory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "ui/qt/chart_view.h"
#include "ui/qt/colon_alignment.h"
#include "ui/qt/group_box.h"
#include "ui/qt/picture_painter.h"
#include "ui/qt/results_list_model.h"
#include "ui/qt/text.h"

namespace platform::ui::qt {
namespace {

// True when at least one bit of the mask is set, so a mask of several bits does not test for all
// of them.
bool has(const ControlTemplate& t, std::uint32_t s) {
    return (t.style & s) != 0;
}

// Centred wins over right when a template carries both styles; left is what remains when it has
// neither.
Qt::Alignment static_alignment(const ControlTemplate& t) {
    // The system starts a static text at the top of its rectangle.
    Qt::Alignment horizontal = has(t, style::kCentered) ? Qt::AlignHCenter
                               : has(t, style::kRight)  ? Qt::AlignRight
                                                        : Qt::AlignLeft;
    return horizontal | Qt::AlignTop;
}

QWidget* create_static(const ControlTemplate& t, QWidget* client) {
    auto* label = has(t, style::kAlignColons) ? new ColonLabel(client) : new QLabel(client);
    label->setTextFormat(Qt::PlainText);
    label->setText(static_text(t.text));
    label->setAlignment(static_alignment(t));
    label->setWordWrap(true);
    label->setMargin(0);
    label->setIndent(0);
    if (has(t, style::kSunken)) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
    }
    return label;
}

QWidget* create_list_box(Control& c, QWidget* client) {
    auto* view = new QListView(client);
    // Rows of one height let the view place any of a million rows without measuring them.
    view->setUniformItemSizes(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTextElideMode(Qt::ElideNone);
    view->setWordWrap(false);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setSelectionMode(has(c.templ, style::kNoSelection) ? QAbstractItemView::NoSelection
                                                             : QAbstractItemView::SingleSelection);
    view->setHorizontalScrollBarPolicy(has(c.templ, style::kHScroll) ? Qt::ScrollBarAsNeeded
                                                                     : Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(has(c.templ, style::kVScroll) ? Qt::ScrollBarAsNeeded
                                                                   : Qt::ScrollBarAlwaysOff);
    c.lines = new ResultsListModel(c.items, has(c.templ, style::kSorted), view);
    view->setModel(c.lines);
    if (has(c.templ, style::kAlignColons)) {
        view->setItemDelegate(new ColonDelegate(view));
        view->setUniformItemSizes(false);  // the rows' widths follow the colon's column
    }
    return view;
}

QWidget* create_combo(const ControlTemplate& t, QWidget* client) {
    auto* combo = new QComboBox(client);
    combo->setEditable(t.kind == ControlKind::DropDownCombo);
    // Pressing Enter in the field does not add the typed text to the list, whose lines come from
    // the model.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Only an editable combo has a line edit. For a plain drop-down list the pointer is null and
    // the read-only style has no effect.
    if (combo->lineEdit() && has(t, style::kReadOnly)) combo->lineEdit()->setReadOnly(true);
    return combo;
}

QWidget* create_edit(const ControlTemplate& t, QWidget* client) {
    auto* edit = new QLineEdit(to_qt(t.text), client);
    edit->setReadOnly(has(t, style::kReadOnly));
    // The pattern accepts digits and also an empty field: "007" and "" can be typed, "-5" cannot.
    if (has(t, style::kNumber))
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QWidget* create_widget(Control& c, QWidget* client) {
    const ControlTemplate& t = c.templ;
    switch (t.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(to_qt(t.text), client);
            // With auto-default on, a button would become the default one by getting the focus,
            // and default_button() would then report that button instead of the template's.
            button->setAutoDefault(false);
            button->setDefault(t.kind == ControlKind::DefPushButton);
            return button;
        }
        case ControlKind::CheckBox:
            return new QCheckBox(to_qt(t.text), client);
        case ControlKind::RadioButton: {
            auto* radio = new QRadioButton(to_qt(t.text), client);
            radio->setAutoExclusive(false);  // the window's button groups decide
            return radio;
        }
        case ControlKind::GroupBox: {
            auto* group = new ClassicGroupBox(to_qt(t.text), client);
            // A frame drawn behind the controls it surrounds, which get the clicks.
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            group->setFocusPolicy(Qt::NoFocus);
            return group;
        }
        case ControlKind::Static:
            return create_static(t, client);
        case ControlKind::StaticBitmap:
        case ControlKind::StaticIcon:
            return new PictureWidget(find_picture(t.resource), client);
        case ControlKind::Edit:
            return create_edit(t, client);
        case ControlKind::ListBox:
            return create_list_box(c, client);
        case ControlKind::DropDownList:
        case ControlKind::DropDownCombo:
            return create_combo(t, client);
        case ControlKind::Chart:
            return new ChartView(c.chart, client);
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(client);
            bar->setTextVisible(false);
            // A starting range only; apply_progress() replaces it with the range and position of
            // the control's state.
            bar->setRange(0, 100);
            bar->setValue(0);
            return bar;
        }
    }
    // A kind without a case above gets an empty widget, so create_control() can use the result
    // without a null check.
    return new QWidget(client);
}

// Needs the widget with its final font, since a combo box is measured by it; the window therefore
// sets its font before the controls are made.
QRect place(const Control& c, BaseUnits units, QWidget* widget) {
    QRect r = dlu_rect(units, c.templ.x, c.templ.y, c.templ.cx, c.templ.cy);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // A combo box's template height is its dropped-down list; the box itself is as high
        // as its selection field, and the list shows what fits in the rest.
        int field = std::min(r.height(), QFontMetrics(widget->font()).height() + 8);
        // With a font 16 pixels high and a template height of 120, the field takes 24 and a row
        // 18, so (120 - 24) / 18 gives 5 visible lines. A template height of 20 leaves nothing for
        // the list, and the outer max still shows one line.
        int row = std::max(1, QFontMetrics(widget->font()).height() + 2);
        combo->setMaxVisibleItems(std::max(1, (r.height() - field) / row));
        r.setHeight(field);
    }
    return r;
}

}  // namespace

Control create_control(const ControlTemplate& templ, Models models, BaseUnits units,
                       QWidget* client) {
    Control c;
    c.templ = templ;
    c.items = std::move(models.items);
    c.chart = std::move(models.chart);
    // The models must be in the Control by now: list boxes and charts take them from it while
    // being made.
    QWidget* widget = create_widget(c, client);
    // Control 5 is named "control_5"; controls with a negative id all share one name, so that name
    // does not identify a single widget.
    widget->setObjectName(templ.id >= 0 ? QStringLiteral("control_%1").arg(templ.id)
                                        : QStringLiteral("static_control"));
    widget->setProperty("control_id", templ.id);
    // The window's layout starts from this rectangle each time it moves or stretches the control,
    // so it stays at the template's place and size.
    c.home = place(c, units, widget);
    widget->setGeometry(c.home);
    widget->setEnabled(!has(templ, style::kDisabled));
    widget->setVisible(!has(templ, style::kHidden));
    c.widget = widget;
    return c;
}

}  // namespace platform::ui::qt
