// Process entry: the command line, start-up, the event loop, shutdown.

#include "gui/program/startup.h"
#include "gui/panels/main_menu.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 64;
constexpr int kExitNoInput = 66;

constexpr const char* kHelp =
    "Usage: korvalix [FILE.dat | FILE.equ]...\n"
    "Temperature compensation of colour sensors: fits the drift of a temperature-run\n"
    "data file, shows the data, fits, TL curves and compensation-factor tables, and\n"
    "uploads the tables into the sensor over RS-232 or TCP/IP.\n"
    "\n"
    "Files named on the command line are opened in order, as if dropped on the main\n"
    "panel: a data file (.dat) is loaded and fitted, an equation file (.equ) gives\n"
    "the coefficients.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "Qt's own options (-platform, -style, ...) are passed on to Qt.\n"
    "\n"
    "Settings, recent files and the upload journal are kept in ~/.config/korvalix/\n"
    "and ~/.local/share/korvalix/ (XDG_CONFIG_HOME, XDG_DATA_HOME) once installed,\n"
    "beside the program when it runs from its build folder. See korvalix(1).\n";

// Without a display Qt would abort with a cryptic message; say what to do instead.
bool DisplayAvailable()
{
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// --help and --version are answered before anything of Qt starts, so they
// work without a display. Returns -1 when the program is to go on.
int AnswerInformationOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "--") == 0)
            break;
        if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(word, "--version") == 0 || std::strcmp(word, "-V") == 0) {
            std::printf("korvalix %s (%s)\n", korvalix::kVersion, korvalix::kBuildId);
            return 0;
        }
    }
    return -1;
}

// The files to open, from the arguments Qt left over; `status` is set on a
// name the program cannot open.
QStringList FilesToOpen(const QStringList& arguments, int& status)
{
    QStringList files;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && word.startsWith(QLatin1Char('-')) && word.size() > 1) {
            std::fprintf(stderr, "korvalix: unknown option \"%s\" (see korvalix --help).\n", qPrintable(word));
            status = kExitUsage;
            return {};
        }
        if (!korvalix::IsOpenableFile(word)) {
            std::fprintf(stderr, "korvalix: \"%s\" is neither a data file (.dat) nor an equation file (.equ).\n",
                         qPrintable(word));
            status = kExitUsage;
            return {};
        }
        const QFileInfo info(word);
        if (!info.isFile()) {
            std::fprintf(stderr, "korvalix: \"%s\": %s.\n", qPrintable(word),
                         info.exists() ? "not a regular file" : "no such file");
            status = kExitNoInput;
            return {};
        }
        files << info.absoluteFilePath();
    }
    return files;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const int answered = AnswerInformationOptions(argc, argv); answered >= 0)
        return answered;
    if (!DisplayAvailable()) {
        std::fputs(
            "korvalix: no display found.\n"
            "Start the tool from a desktop session (DISPLAY or WAYLAND_DISPLAY set),\n"
            "under a virtual display (xvfb-run korvalix), or headless with QT_QPA_PLATFORM=offscreen.\n",
            stderr);
        return kExitNoDisplay;
    }
    const auto application = ui::createApplication(argc, argv, QStringLiteral("org.korvalix.Korvalix"),
                                                   QStringLiteral(":/korvalix/korvalix.svg"));
    QCoreApplication::setApplicationName(QStringLiteral("korvalix"));
    int status = 0;
    const QStringList files = FilesToOpen(QCoreApplication::arguments(), status);
    if (status != 0)
        return status;
    // The panels are found from the executable's folder; core/program_files.h
    // decides where the settings and the journal are kept.
    if (korvalix::InitApplication(QCoreApplication::applicationDirPath().toStdString(), files) < 0) {
        korvalix::ReleaseAppState();
        return -1;
    }
    if (!korvalix::app().quitRequested)
        ui::runUserInterface();
    korvalix::ShutdownApplication();
    korvalix::ReleaseAppState();
    return 0;
}
