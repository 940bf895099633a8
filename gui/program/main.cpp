// Process entry: the command line, start-up, the event loop, shutdown.

#include "gui/program/startup.h"
#include "gui/panels/main_menu.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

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

constexpr const char* kWhereToStart =
    "start it from a desktop session, under a virtual display (xvfb-run korvalix), "
    "or headless with QT_QPA_PLATFORM=offscreen.";

// Without any display Qt would abort with a cryptic message; say what to do instead.
bool DisplayAvailable()
{
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// What Qt says while it starts its display platform, held back: when the
// platform cannot be started (a plugin that does not exist, X11 without a
// server), Qt ends the process with a long text and an abort; the program
// says in one line of its own what went wrong and ends with 1 instead.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage>& HeldMessages()
{
    static std::vector<HeldMessage> held;
    return held;
}
constexpr std::size_t kMostMessagesHeld = 64;

QString TextAfter(const QString& text, const QString& start, const QString& end)
{
    const qsizetype from = text.indexOf(start);
    if (from < 0)
        return {};
    const qsizetype begin = from + start.size();
    const qsizetype stop = text.indexOf(end, begin);
    return text.mid(begin, stop < 0 ? -1 : stop - begin);
}

// The platform asked for with -platform NAME (kept before Qt takes the
// arguments), else in QT_QPA_PLATFORM; empty when Qt chooses.
QString& PlatformArgument()
{
    static QString named;
    return named;
}
void NotePlatformArgument(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            PlatformArgument() = QString::fromLocal8Bit(argv[i + 1]);
}
QString RequestedPlatform()
{
    if (!PlatformArgument().isEmpty())
        return PlatformArgument();
    return QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
}

// One line: what failed, and what to do.
QString PlatformFailureLine(const QString& fatal)
{
    QString said;
    for (const HeldMessage& m : HeldMessages())
        said += m.text + QLatin1Char('\n');
    const QString missing = TextAfter(said, QStringLiteral("Could not find the Qt platform plugin \""), "\"");
    if (!missing.isEmpty()) {
        QString available = TextAfter(fatal, QStringLiteral("Available platform plugins are: "), "\n").trimmed();
        if (available.endsWith(QLatin1Char('.')))
            available.chop(1);
        return QStringLiteral(
                   "korvalix: there is no display platform \"%1\" (available: %2); name one with "
                   "QT_QPA_PLATFORM or -platform, or %3")
            .arg(missing.left(100), available.isEmpty() ? QStringLiteral("none") : available.left(300),
                 QLatin1String(kWhereToStart));
    }
    if (said.contains(QLatin1String("could not connect to display"))) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            return QStringLiteral("korvalix: cannot open the X11 display: DISPLAY is not set; %1")
                .arg(QLatin1String(kWhereToStart));
        return QStringLiteral("korvalix: cannot open the X11 display \"%1\": no X server answers there; %2")
            .arg(QString::fromLocal8Bit(display).left(100), QLatin1String(kWhereToStart));
    }
    QString platform = TextAfter(said, QStringLiteral("Could not load the Qt platform plugin \""), "\"");
    if (platform.isEmpty())
        platform = RequestedPlatform();
    // The plugin's own reason ("Could not find DRM device!"), unless it is
    // Qt's general text about plugins.
    QString reason = fatal.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (reason.startsWith(QLatin1String("This application failed to start")))
        reason.clear();
    return QStringLiteral("korvalix: the display platform%1 could not be started%2; %3")
        .arg(platform.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(platform.left(100)),
             reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason.left(200)),
             QLatin1String(kWhereToStart));
}

// A thread the platform starts may speak while the main thread does.
std::mutex& HeldMessagesLock()
{
    static std::mutex lock;
    return lock;
}

void HoldPlatformMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::lock_guard<std::mutex> hold(HeldMessagesLock());
    if (type == QtFatalMsg) {
        const QString line = PlatformFailureLine(text).simplified() + QLatin1Char('\n');
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(kExitNoDisplay);
    }
    if (HeldMessages().size() < kMostMessagesHeld)
        HeldMessages().push_back({type, QByteArray(context.category), text});
}

// The application object, or the end of the process with one line on
// standard error and status 1 when its display platform cannot be started.
std::unique_ptr<QCoreApplication> CreateApplicationOrSayWhyNot(int& argc, char** argv)
{
    NotePlatformArgument(argc, argv);
    const QtMessageHandler before = qInstallMessageHandler(HoldPlatformMessage);
    auto application = ui::createApplication(argc, argv, QStringLiteral("org.korvalix.Korvalix"),
                                             QStringLiteral(":/korvalix/korvalix.svg"));
    qInstallMessageHandler(before);
    std::vector<HeldMessage> said;
    {
        const std::lock_guard<std::mutex> hold(HeldMessagesLock());
        said.swap(HeldMessages());
    }
    // Started after all: what Qt said on the way goes out as it would have.
    for (const HeldMessage& m : said) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.isEmpty() ? nullptr : m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
    return application;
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
        std::fprintf(stderr, "korvalix: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); %s\n",
                     kWhereToStart);
        return kExitNoDisplay;
    }
    const auto application = CreateApplicationOrSayWhyNot(argc, argv);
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
    if (!korvalix::app().window.quitRequested)
        ui::runUserInterface();
    korvalix::ShutdownApplication();
    korvalix::ReleaseAppState();
    return 0;
}
