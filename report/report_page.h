#pragma once
// The page of every report this program prints: A4 at 300 dpi, 14 mm
// margins, and a cursor that runs down the page through headings, labelled
// fields, wrapped text and table rows.

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace korvalix {

inline constexpr int kDpi = 300;
inline constexpr double kMargin = 14.0;  // mm
inline constexpr double kPageWidth = 210.0, kPageHeight = 297.0;

class Page {
public:
    explicit Page(QPainter& painter) : p_(painter), mm_(kDpi / 25.4), y_(kMargin) {}

    double mm() const { return mm_; }
    double y() const { return y_; }
    void skip(double millimetres) { y_ += millimetres; }

    void heading(const QString& text, double points = 11)
    {
        font(points, true);
        const QRectF used =
            draw(QRectF(x(0), y_ * mm_, width(), 40 * mm_), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        y_ += std::max(used.height() / mm_, lineHeight()) + 1;
    }
    // A label and its value, the value wrapped within the page.
    void field(const QString& label, const QString& value, double points = 8)
    {
        font(points, true);
        const double labelWidth = 42;
        const QRectF labelUsed =
            draw(QRectF(x(0), y_ * mm_, labelWidth * mm_, lineHeight() * mm_), Qt::AlignLeft | Qt::AlignTop, label);
        font(points, false);
        const QRectF box(x(labelWidth), y_ * mm_, (width() / mm_ - labelWidth) * mm_, 40 * mm_);
        const QRectF used = draw(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, value);
        y_ += std::max({used.height() / mm_, labelUsed.height() / mm_, lineHeight()}) + 0.6;
    }
    void text(const QString& value, double points = 8, bool bold = false)
    {
        font(points, bold);
        const QRectF used =
            draw(QRectF(x(0), y_ * mm_, width(), 60 * mm_), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, value);
        y_ += std::max(used.height() / mm_, lineHeight()) + 0.6;
    }
    // One table row: cells at the given column starts (mm from the margin).
    // A cell is cut at the next column unless `whole` (for columns from
    // fitColumns(), where every cell fits).
    void row(const QStringList& cells, const std::vector<double>& columns, double points = 7.5, bool bold = false,
             bool whole = false)
    {
        font(points, bold);
        // One line of the font, as tall as its glyphs reach: the next row or
        // text starts below this row's descenders.
        const double h = lineHeight();
        const int flags = Qt::AlignLeft | Qt::AlignTop | (whole ? Qt::TextDontClip : 0);
        for (int i = 0; i < cells.size() && i < int(columns.size()); ++i) {
            const double right = i + 1 < int(columns.size()) ? columns[i + 1] : (kPageWidth - 2 * kMargin);
            draw(QRectF(x(columns[i]), y_ * mm_, (right - columns[i]) * mm_, h * mm_), flags, cells[i]);
        }
        y_ += h + 0.2;
    }
    // Column starts for a table in the page's font: every column as wide as
    // its widest cell (the header row bold) and a gap. A table wider than the
    // page is set smaller, both sizes alike, until it fits.
    std::vector<double> fitColumns(const std::vector<QStringList>& rows, double& headerPoints, double& bodyPoints,
                                   bool hasHeader = true) const
    {
        constexpr double kGap = 2.5;       // mm between columns
        constexpr double kSmallest = 4.5;  // points
        const double available = kPageWidth - 2 * kMargin;
        for (;;) {
            std::vector<double> widths;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                const bool header = hasHeader && r == 0;
                for (int c = 0; c < rows[r].size(); ++c) {
                    if (std::size_t(c) >= widths.size())
                        widths.push_back(0.0);
                    widths[std::size_t(c)] = std::max(
                        widths[std::size_t(c)], textWidth(rows[r][c], header ? headerPoints : bodyPoints, header));
                }
            }
            std::vector<double> starts;
            double at = 0.0;
            for (const double w : widths) {
                starts.push_back(at);
                at += w + kGap;
            }
            if (at - kGap <= available || bodyPoints <= kSmallest)
                return starts;
            headerPoints *= 0.94;
            bodyPoints *= 0.94;
        }
    }
    QRectF band(double height) const { return QRectF(x(0), y_ * mm_, width(), height * mm_); }
    // Text drawn on the page from here on adds the rectangle it covers to
    // `log` (device pixels): what a test holds against overlaps.
    void recordInto(std::vector<QRectF>* log) { log_ = log; }
    // Text in `box` as QPainter draws it; the rectangle it covers.
    QRectF draw(const QRectF& box, int flags, const QString& text)
    {
        QRectF used;
        p_.drawText(box, flags, text, &used);
        if (log_ && !text.isEmpty())
            log_->push_back(used);
        return used;
    }
    double width() const { return (kPageWidth - 2 * kMargin) * mm_; }

    // The height of one line in the painter's font, in mm.
    double lineHeight() const { return QFontMetricsF(p_.font(), p_.device()).height() / mm_; }
    // Sets the font (bold or not, in points) for what is drawn next.
    void font(double points, bool bold)
    {
        QFont f = p_.font();
        f.setPointSizeF(points);
        f.setBold(bold);
        p_.setFont(f);
        p_.setPen(Qt::black);
    }

private:
    double x(double offset) const { return (kMargin + offset) * mm_; }
    double textWidth(const QString& text, double points, bool bold) const
    {
        QFont f = p_.font();
        f.setPointSizeF(points);
        f.setBold(bold);
        return QFontMetricsF(f, p_.device()).horizontalAdvance(text) / mm_;
    }
    QPainter& p_;
    double mm_;
    double y_;  // mm from the top
    std::vector<QRectF>* log_ = nullptr;
};

}  // namespace korvalix
