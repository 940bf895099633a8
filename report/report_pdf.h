#pragma once
// The compensation report as a PDF of two A4 pages, drawn with QPainter on
// Qt's PDF writer: vector graphs readable in black and white (each channel
// has its own line style and marker as well as its colour). Needs a
// QGuiApplication (fonts); no widgets.

#include "core/status.h"
#include "report/report_input.h"

#include <QByteArray>
#include <QRectF>

#include <string>
#include <vector>

namespace korvalix {

// The PDF bytes (PDF/A-1b). `pageTwoText`, when given, receives the
// rectangle of every text drawn on page 2 (device pixels at 300 dpi).
QByteArray ReportPdf(const ReportInput& input, std::vector<QRectF>* pageTwoText = nullptr);

// Writes the PDF to `path` atomically; not done: CannotWrite, with why.
Status WriteReportPdf(const std::string& path, const ReportInput& input);

}  // namespace korvalix
