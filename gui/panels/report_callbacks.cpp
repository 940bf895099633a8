// File menu: Save report... writes the compensation report of the sensor on
// the panels as a PDF.

#include "gui/panels/measurement.h"
#include "gui/panels/state.h"
#include "gui/panels/upload_journal.h"
#include "gui/platform/ui.h"
#include "records/job_record.h"
#include "report/report_input.h"
#include "report/report_pdf.h"

namespace korvalix {

namespace {

// The report shows what an upload now would send: the job, its pages drawn
// as the upload button draws them, and the last upload is the journal's
// newest record of this very job.
ReportInput ReportFromJob(const Places& places, const LinkController& linkControl, Workbench& bench)
{
    bench.showJobAsTaken();
    const Job& job = bench.job();
    const std::optional<LastUpload> last = FindLastUpload(ProgramJournalPath(places), job);
    return ReportInputOf(job, ProgramWithVersion("korvalix"), ProgramUploadContext(places, linkControl).firmware,
                         last ? std::optional<ReportUpload>(last->upload) : std::nullopt);
}

}  // namespace

KORVALIX_CALLBACK(CBF_MenuSaveReport)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    auto& a = app();
    Places& s = a.places;
    ui::FileRequest request;
    request.startDir = QString::fromStdString(s.reportPath.empty() ? s.projectDir : DialogFolderOf(s.reportPath));
    request.defaultName = QStringLiteral("report.pdf");
    request.filter = QStringLiteral("*.pdf");
    request.title = QStringLiteral("Save report");
    request.save = true;
    const ui::FileAnswer answer = ui::fileSelectPopup(request);
    if (answer.result < 1)
        return 0;
    s.reportPath = answer.path.toStdString();
    if (const Status written = WriteReportPdf(s.reportPath, ReportFromJob(s, a.linkControl, a.workbench)); !written)
        ui::messagePopup(QStringLiteral("ATTENTION!"), QStringLiteral("The report \"%1\" could not be written: %2. \n"
                                                                      "A file already there keeps its former content.")
                                                           .arg(answer.path, QString::fromStdString(written.reason())));
    return 0;
}

}  // namespace korvalix
