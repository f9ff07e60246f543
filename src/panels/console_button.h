#pragma once
#include <QPushButton>

namespace panels {

// A push button whose caption wraps onto further lines when it is too long for one.
class ConsoleButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace panels
