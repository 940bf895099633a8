#pragma once
// A ring whose items are brought up to date each time its list opens (the
// COM port selector: ports come and go while the panel is up).

#include <QComboBox>

#include <functional>

namespace ui {

class RefreshedList final : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // Runs before the list opens, by mouse, keyboard or assistive technology.
    void setBeforeOpening(std::function<void()> refresh) { refresh_ = std::move(refresh); }

    void showPopup() override;

private:
    std::function<void()> refresh_;
};

}  // namespace ui
