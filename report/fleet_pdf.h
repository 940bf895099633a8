#pragma once
// The fleet view as a PDF: one A4 page per sensor model with the spread of
// each figure drawn per channel (every upload a mark, the median, the band
// within which robust z stays at or below 3.5) and the outliers listed, in
// the compensation report's style. Needs a QGuiApplication (fonts).

#include "core/status.h"
#include "records/fleet.h"

#include <QByteArray>

#include <string>

namespace korvalix {

struct FleetPdfInput {
    std::string source;     // where the records came from, as the reader should see it
    FleetFilter filter;     // the filter applied
    std::string program;    // "korvalix-cli 5.9.0"; filled when empty
    std::string createdAt;  // UTC, ISO 8601; filled when empty
};

QByteArray FleetPdf(const FleetView& view, const FleetPdfInput& input);

// Writes the PDF atomically; not done: CannotWrite, with why.
Status WriteFleetPdf(const std::string& path, const FleetView& view, const FleetPdfInput& input);

}  // namespace korvalix
