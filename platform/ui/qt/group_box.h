// A group box as the system draws one: an etched frame whose top line runs through the
// middle of the title.
#pragma once

#include <QGroupBox>

namespace platform::ui::qt {

class ClassicGroupBox : public QGroupBox {
public:
    ClassicGroupBox(const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace platform::ui::qt
