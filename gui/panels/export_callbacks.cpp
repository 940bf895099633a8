// File menu: the CF tables, TL curves and coefficients as CSV files, and the
// graph of the page shown as a PNG or SVG image.

#include "gui/panels/controls.h"
#include "gui/panels/measurement.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "records/table_export.h"

#include <QRegularExpression>

#include <algorithm>

namespace korvalix {

namespace {

// The export dialogs share one remembered folder, starting where the other
// file dialogs of the program start.
bool ChooseExportFile(Places& s, const QString& title, const QString& defaultName, const QString& filter, QString& path)
{
    ui::FileRequest request;
    request.startDir = QString::fromStdString(s.exportPath.empty() ? s.projectDir : DialogFolderOf(s.exportPath));
    request.defaultName = defaultName;
    request.filter = filter;
    request.title = title;
    request.save = true;
    const ui::FileAnswer answer = ui::fileSelectPopup(request);
    if (answer.result < 1)
        return false;
    path = answer.path;
    s.exportPath = path.toStdString();
    return true;
}

void SayNotWritten(const QString& path, const QString& reason)
{
    ui::messagePopup(QStringLiteral("ATTENTION!"),
                     QStringLiteral("\"%1\" could not be written: %2. \nA file already there keeps its former content.")
                         .arg(path, reason));
}

int Channels(const Job& job)
{
    return std::min<int>(job.channels(), kMaxChannels);
}

// The job as an upload would take it now, its pages drawn as the upload draws them.
const Job& TakenJob(Workbench& bench)
{
    bench.showJobAsTaken();
    return bench.job();
}

int ExportCsv(Places& places, Workbench& bench, const QString& title, const QString& defaultName,
              std::string (*make)(const Job&))
{
    QString path;
    if (!ChooseExportFile(places, title, defaultName, QStringLiteral("*.csv"), path))
        return 0;
    if (const Status written = WriteCsvFile(path.toStdString(), make(TakenJob(bench))); !written)
        SayNotWritten(path, QString::fromStdString(written.reason()));
    return 0;
}

}  // namespace

// The tables an upload would send now: the job's.
KORVALIX_CALLBACK(CBF_MenuExportCfCsv)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    return ExportCsv(app().places, app().workbench, QStringLiteral("Export CF tables"), QStringLiteral("cf_tables.csv"),
                     [](const Job& job) { return CfTablesCsv(job.compensation.cf, Channels(job)); });
}

KORVALIX_CALLBACK(CBF_MenuExportTlCsv)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    return ExportCsv(app().places, app().workbench, QStringLiteral("Export TL curves"), QStringLiteral("tl_curves.csv"),
                     [](const Job& job) { return TlCurvesCsv(job.compensation.tl, Channels(job)); });
}

KORVALIX_CALLBACK(CBF_MenuExportCoefficientsCsv)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    return ExportCsv(app().places, app().workbench, QStringLiteral("Export coefficients"),
                     QStringLiteral("coefficients.csv"),
                     [](const Job& job) { return CoefficientsCsv(job.coefficients, Channels(job)); });
}

// The graph of the page shown in the data tab (a data or TL page), at the
// size on screen or at one the technician types ("1600 x 900").
KORVALIX_CALLBACK(CBF_MenuExportGraphImage)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    auto& s = app();
    ui::Panel* page = s.window.mainPanel->tabPage(ctl::TAB_DATA, s.window.mainPanel->activeTabPage(ctl::TAB_DATA));
    if (!page)
        return 0;
    QString path;
    if (!ChooseExportFile(s.places, QStringLiteral("Export graph image (PNG or SVG)"), QStringLiteral("graph.png"),
                          QStringLiteral("*.png *.svg"), path))
        return 0;
    const QSize shown = ui::graphImageSize(*page);
    const QString answer = ui::textPopup(QStringLiteral("Image size"),
                                         QStringLiteral("Width x height in pixels (the graph on screen is %1 x %2):")
                                             .arg(shown.width())
                                             .arg(shown.height()),
                                         QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height()));
    if (answer.isEmpty())
        return 0;
    static const QRegularExpression sizePattern(QStringLiteral(R"(^\s*(\d{1,5})\s*[xX*]\s*(\d{1,5})\s*$)"));
    const QRegularExpressionMatch match = sizePattern.match(answer);
    if (!match.hasMatch()) {
        ui::messagePopup(QStringLiteral("ATTENTION!"),
                         QStringLiteral("\"%1\" is not a size: type width x height, e.g. 1600 x 900.").arg(answer));
        return 0;
    }
    const QString problem =
        ui::saveGraphImage(*page, path, QSize(match.captured(1).toInt(), match.captured(2).toInt()));
    if (!problem.isEmpty())
        SayNotWritten(path, problem);
    return 0;
}

}  // namespace korvalix
