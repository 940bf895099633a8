#pragma once
// A round lamp that shows one colour (the upload indicator).

#include <QColor>
#include <QWidget>

namespace ui {

class ColourIndicator final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor colour READ colour WRITE setColour)
public:
    explicit ColourIndicator(QWidget* parent = nullptr);

    QColor colour() const { return colour_; }
    void setColour(const QColor& c);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor colour_{0xE0, 0xE0, 0xE0};
};

}  // namespace ui
