// Images of a page graph: PNG through a raster image, SVG through Qt Svg's
// painter device, both from the chart view's own painting.

#include "gui/platform/ui.h"

#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWidget>

namespace ui {

namespace {

// Each side must be from 16 to 8192 pixels, with at most 40 million pixels in all, so 8192 x 8192
// passes the side test but fails the pixel count.
constexpr int kMinSide = 16, kMaxSide = 8192;
constexpr qint64 kMaxPixels = 40'000'000;  // 160 MB as a raster image

QWidget* GraphWidget(Panel& page)
{
    // Looks up the page's graph named "GRAPH"; the result is null when there is none or it is not
    // a widget, and saveGraphImage reports that as no graph.
    return dynamic_cast<QWidget*>(page.graph(QStringLiteral("GRAPH")));
}

// Lays the graph out at another size for as long as it lives.
class TemporarySize {
public:
    TemporarySize(QWidget& widget, QSize size) : widget_(widget), old_(widget.size())
    {
        if (size != old_)
            widget_.resize(size);
    }
    ~TemporarySize()
    {
        // The size is restored only when it differs. The object lives in a block that ends before
        // the file is committed, so the graph is back at its own size by then.
        if (widget_.size() != old_)
            widget_.resize(old_);
    }
    TemporarySize(const TemporarySize&) = delete;
    TemporarySize& operator=(const TemporarySize&) = delete;

private:
    QWidget& widget_;
    QSize old_;
};

}  // namespace

QSize graphImageSize(Panel& page)
{
    QWidget* graph = GraphWidget(page);
    return graph ? graph->size() : QSize();
}

QString saveGraphImage(Panel& page, const QString& path, QSize size)
{
    QWidget* graph = GraphWidget(page);
    if (!graph)
        return QStringLiteral("this page has no graph");
    // An empty size means the graph's size on screen.
    if (size.isEmpty())
        size = graph->size();
    if (size.width() < kMinSide || size.height() < kMinSide || size.width() > kMaxSide || size.height() > kMaxSide ||
        qint64(size.width()) * size.height() > kMaxPixels)
        return QStringLiteral("the size %1 x %2 is outside %3..%4 pixels a side (at most %5 million pixels)")
            .arg(size.width())
            .arg(size.height())
            .arg(kMinSide)
            .arg(kMaxSide)
            .arg(kMaxPixels / 1'000'000);
    // The match is case-insensitive, so "plot.SVG" makes an SVG.
    const bool svg = path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
    if (!svg && !path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return QStringLiteral("the file name must end in .png or .svg");

    // QSaveFile writes aside and replaces the target only on commit, so a failed export leaves an
    // existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    {
        TemporarySize resized(*graph, size);
        if (svg) {
            QSvgGenerator generator;
            generator.setOutputDevice(&file);
            generator.setSize(size);
            generator.setViewBox(QRect(QPoint(0, 0), size));
            generator.setTitle(QStringLiteral("Korvalix graph"));
            QPainter painter(&generator);
            graph->render(&painter);
        } else {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            // A new raster is not cleared when it is made, so white stands behind whatever the
            // chart leaves unpainted.
            image.fill(Qt::white);
            {
                // The painter ends with this block, which finishes the painting before the image
                // is encoded.
                QPainter painter(&image);
                graph->render(&painter);
            }
            if (!image.save(&file, "PNG")) {
                file.cancelWriting();
                return QStringLiteral("the PNG image could not be made");
            }
        }
    }
    if (!file.commit())
        return file.errorString();
    // An empty string means success; every failure returns a message.
    return {};
}

}  // namespace ui
