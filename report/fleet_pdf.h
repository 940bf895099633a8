#pragma once
// The fleet view as a PDF: one A4 page per sensor model with the spread of
// each figure drawn per channel (every upload a mark, the median, the band
// within which robust z stays at or below 3.5) and the outliers listed, in
// the compensation report's style. Needs a QGuiApplication (fonts).

#include "core/status.h"
#include "records/fleet.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <string>
#include <vector>

namespace korvalix {

struct FleetPdfInput {
    std::string source;     // where the records came from, as the reader should see it
    FleetFilter filter;     // the filter applied
    std::string program;    // "korvalix-cli 5.9.0"; filled when empty
    std::string createdAt;  // UTC, ISO 8601; filled when empty
};

QByteArray FleetPdf(const FleetView& view, const FleetPdfInput& input);

// A label to place beside the mark at `anchor`, of the size its text measures.
struct FleetLabel {
    QPointF anchor;
    QSizeF size;
};

// Where each label goes: beside its anchor (right or left, above, level or
// below, stepping further out), inside `bounds`, over none of `obstacles`
// (marks, bars) and none of the labels placed before it. An empty rectangle
// for a label that has no such place (it is left out; the table names it).
std::vector<QRectF> PlaceFleetLabels(const std::vector<FleetLabel>& labels, const std::vector<QRectF>& obstacles,
                                     const QRectF& bounds, double gap);

// Writes the PDF atomically; not done: CannotWrite, with why.
Status WriteFleetPdf(const std::string& path, const FleetView& view, const FleetPdfInput& input);

}  // namespace korvalix
