// Save, load and reset of the coefficients.

#include "analysis/job.h"
#include "gui/panels/controls.h"
#include "gui/panels/main_menu.h"
#include "gui/panels/measurement.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "storage/equation_file.h"

namespace korvalix {

namespace {

// The dialog result goes into the remembered path only when a file was chosen.
bool ChooseEquationFile(Places& s, bool save)
{
    ui::FileRequest request;
    request.startDir = s.equationFilePath.empty() && !LastEquationFolder(s).isEmpty()
                           ? LastEquationFolder(s)
                           : QString::fromStdString(DialogFolderOf(s.equationFilePath));
    request.defaultName = QStringLiteral("equation.equ");
    request.filter = QStringLiteral("*.equ");
    request.title = QStringLiteral("equation");
    request.save = save;
    const ui::FileAnswer answer = ui::fileSelectPopup(request);
    if (answer.result < 1)
        return false;
    s.equationFilePath = answer.path.toStdString();
    return true;
}

void Attention(const std::string& text)
{
    ui::messagePopup(QStringLiteral("ATTENTION!"), QString::fromStdString(text));
}

}  // namespace

KORVALIX_CALLBACK(CBF_ButtonSaveEquation)(const ui::EventInfo& e)
{
    auto& s = app();
    if (e.event != ui::Event::Commit || !ChooseEquationFile(s.places, true))
        return 0;
    // The job's coefficients, as the command-line tool writes them.
    const std::string& path = s.places.equationFilePath;
    if (const Status written = WriteEquationFile(path, s.workbench.job().coefficients); !written)
        Attention("The equation file \"" + path + "\" could not be written: " + written.reason() +
                  ". \nA file already there keeps its former content.");
    else
        NoteEquationFileUsed(s.places, path);
    return 0;
}

KORVALIX_CALLBACK(CBF_ButtonGetEquation)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    auto& s = app();
    if (!ChooseEquationFile(s.places, false)) {
        ui::messagePopup(QStringLiteral("ATTENTION!"), QStringLiteral("No file was selected!"));
        return 0;
    }
    const std::string path = s.places.equationFilePath;
    JobResult loaded = s.workbench.loadEquationFile(path, false);
    if (loaded.status == JobStatus::NotRegularFile || loaded.status == JobStatus::TooLarge) {
        Attention(loaded.text);
        return 0;
    }
    // A coefficient that is no number would be a 0 in the tables: nothing is loaded.
    if (loaded.status == JobStatus::UnreadableNumbers) {
        Attention(loaded.text + " \nNothing was loaded.");
        return 0;
    }
    // A file that cannot be opened reads as an empty foreign file, as a new name typed into the dialog does.
    if (loaded.status == JobStatus::NotEquationFile) {
        if (!ui::confirmPopup(QStringLiteral("ATTENTION!"),
                              QStringLiteral("Selected file is not a equation file! \nDo you want to proceed anyway?")))
            return 0;
        loaded = s.workbench.loadEquationFile(path, true);
    }
    s.window.mainPanel->setActiveTabPage(ctl::TAB_DATA, ctl::kAllChannelsTlPage);
    NoteEquationFileUsed(s.places, path);
    if (!loaded.text.empty())
        Attention("\"" + path + "\" lacks coefficients, which were set to 0: " + loaded.text + ".");
    return 0;
}

// Every channel becomes the constant 1000, and every page follows. A fit
// loaded is not thrown away without a question.
KORVALIX_CALLBACK(CBF_ButtonResetCoeff)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    Workbench& bench = app().workbench;
    if (bench.job().fromData() &&
        !ui::confirmPopup(QStringLiteral("ATTENTION!"),
                          QStringLiteral("The coefficients fitted to \"%1\" are replaced by the constant 1000 on "
                                         "every channel. \nReset the coefficients?")
                              .arg(QString::fromStdString(bench.job().dataFile.path))))
        return 0;
    bench.resetCoefficients();
    return 0;
}

}  // namespace korvalix
