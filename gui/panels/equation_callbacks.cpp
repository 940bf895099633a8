// Save, load and reset of the thirty coefficient fields.

#include "gui/panels/controls.h"
#include "gui/panels/graph_pages.h"
#include "gui/panels/main_menu.h"
#include "gui/panels/measurement.h"
#include "gui/panels/residual_drift_view.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "storage/equation_file.h"
#include "storage/file_read.h"

namespace korvalix {

namespace {

// The dialog result goes into the remembered path only when a file was chosen.
bool ChooseEquationFile(bool save)
{
    auto& s = app();
    ui::FileRequest request;
    request.startDir = s.equationFilePath.empty() && !LastEquationFolder().isEmpty()
                           ? LastEquationFolder()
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
    if (e.event != ui::Event::Commit || !ChooseEquationFile(true))
        return 0;
    EquationCoefficients coefficients{};
    for (int k = 0; k < kMaxChannels; ++k)
        for (int j = 0; j < 5; ++j)
            coefficients[k][j] = app().mainPanel->doubleValue(ctl::coeff(j, k));
    const std::string& path = app().equationFilePath;
    std::string reason;
    if (WriteEquationFile(path, coefficients, &reason) != 0)
        Attention("The equation file \"" + path + "\" could not be written: " + reason +
                  ". \nA file already there keeps its former content.");
    else
        NoteEquationFileUsed(path);
    return 0;
}

KORVALIX_CALLBACK(CBF_ButtonGetEquation)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    if (!ChooseEquationFile(false)) {
        ui::messagePopup(QStringLiteral("ATTENTION!"), QStringLiteral("No file was selected!"));
        return 0;
    }
    const std::string& path = app().equationFilePath;
    const EquationLoad loaded = ReadEquationFile(path);
    // A file that cannot be opened reads as an empty foreign file, as a new name typed into the dialog does.
    if (loaded.readResult == kReadNotRegular || loaded.readResult == kReadTooLarge) {
        Attention(FileReadProblemText(path, loaded.readResult));
        return 0;
    }
    // A coefficient that is no number would be a 0 in the tables: nothing is loaded.
    if (!loaded.unreadable.empty()) {
        Attention(UnreadableCoefficientsText(path, loaded) + " \nNothing was loaded.");
        return 0;
    }
    if (!loaded.fileTypeMatches &&
        !ui::confirmPopup(QStringLiteral("ATTENTION!"),
                          QStringLiteral("Selected file is not a equation file! \nDo you want to proceed anyway?")))
        return 0;
    DeletePlotDataGraph();
    DeletePlotTLGraph();
    DeletePlotCFGraph();
    ClearResidualDrift();
    app().mainPanel->setActiveTabPage(ctl::TAB_DATA, ctl::kAllChannelsTlPage);
    for (int k = 0; k < kMaxChannels; ++k)
        for (int j = 0; j < 5; ++j)
            app().mainPanel->setDouble(ctl::coeff(j, k), loaded.coefficients[k][j]);
    app().coefficientSource = AppState::CoefficientSource::EquationFile;
    app().coefficientFile = path;
    CalcCurves();
    NoteEquationFileUsed(path);
    const std::string missing = MissingCoefficientsText(loaded);
    if (!missing.empty())
        Attention("\"" + path + "\" lacks coefficients, which were set to 0: " + missing + ".");
    return 0;
}

// Every channel becomes the constant 1000; nothing is recomputed until asked.
KORVALIX_CALLBACK(CBF_ButtonResetCoeff)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    for (int k = 0; k < kMaxChannels; ++k) {
        app().mainPanel->setDouble(ctl::coeff(0, k), 1000.0);
        for (int j = 1; j < 5; ++j)
            app().mainPanel->setDouble(ctl::coeff(j, k), 0.0);
    }
    app().coefficientSource = AppState::CoefficientSource::Panel;
    app().coefficientFile.clear();
    return 0;
}

}  // namespace korvalix
