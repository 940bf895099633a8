// File menu: Save report... writes the compensation report of the sensor on
// the panels as a PDF.

#include "gui/panels/measurement.h"
#include "gui/panels/state.h"
#include "gui/panels/upload_journal.h"
#include "gui/platform/ui.h"
#include "records/acceptance.h"
#include "records/job_record.h"
#include "report/report_input.h"
#include "report/report_pdf.h"

namespace korvalix {

namespace {

// The report shows what an upload now would send: the job, its pages drawn
// as the upload button draws them, the unit, the bench, the operator and the
// verdict against the bench's limits as its record would hold them, and the
// last upload is the journal's newest record of this very job. Limits that
// cannot be read: no report, with why.
Status ReportFromJob(const Places& places, const LinkController& linkControl, Workbench& bench, ReportInput& in)
{
    bench.showJobAsTaken();
    const Job& job = bench.job();
    UploadContext context = ProgramUploadContext(places, linkControl);
    if (const Status read = ReadAcceptanceLimits(LimitsPathBeside(places.settingsPath), context.limits); !read)
        return Status::Failed(read.failure(), "the acceptance limits " + read.reason());
    in = ReportInputOf(job, context, FindLastUpload(ProgramJournalPath(places), job));
    return {};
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
    ReportInput in;
    Status written = ReportFromJob(s, a.linkControl, a.workbench, in);
    if (written)
        written = WriteReportPdf(s.reportPath, in);
    if (!written)
        ui::messagePopup(QStringLiteral("ATTENTION!"), QStringLiteral("The report \"%1\" could not be written: %2. \n"
                                                                      "A file already there keeps its former content.")
                                                           .arg(answer.path, QString::fromStdString(written.reason())));
    return 0;
}

}  // namespace korvalix
