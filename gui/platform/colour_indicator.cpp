/*
 * Paints a fixed-size round lamp in one colour, lit by a radial gradient. setColour repaints only
 * on a real change, and a disabled lamp shows its colour lightened.
 */
#include "gui/platform/colour_indicator.h"

#include <QPainter>

#include <algorithm>

namespace ui {

ColourIndicator::ColourIndicator(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ColourIndicator::setColour(const QColor& c)
{
    if (c == colour_)
        return;
    colour_ = c;
    update();
}

QSize ColourIndicator::sizeHint() const
{
    const int d = std::max(14, fontMetrics().height());
    return {d, d};
}

QSize ColourIndicator::minimumSizeHint() const
{
    return {10, 10};
}

void ColourIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The largest circle that fits, less 2 px for the outline, centred: a 20 x 14 widget gives d =
    // 12 and the lamp at (4, 1).
    const int d = std::min(width(), height()) - 2;
    const QRectF lamp((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    QRadialGradient shine(lamp.center() - QPointF(d / 5.0, d / 5.0), d * 0.7);
    const QColor face = isEnabled() ? colour_ : colour_.lighter(130);
    shine.setColorAt(0.0, face.lighter(160));
    shine.setColorAt(1.0, face);
    p.setBrush(shine);
    p.setPen(QPen(palette().color(QPalette::Dark), 1.0));
    p.drawEllipse(lamp);
}

}  // namespace ui
