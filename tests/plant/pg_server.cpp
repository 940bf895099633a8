/*
 * Runs a throwaway PostgreSQL server inside a temporary folder, reachable only through a Unix
 * socket in that folder. start makes the cluster once with initdb, then starts it with pg_ctl, and
 * stop shuts it down with pg_ctl again. When the tests run as root, the server tools run as
 * nobody, because PostgreSQL refuses to run as root. sql sends statements through a fresh psql
 * process for each call. PgSession instead keeps one psql process open across calls and waits for
 * a marker line to learn that its statements are done.
 */
#include "tests/plant/pg_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

namespace korvalix::test {

namespace {

QString Bin(const char* program)
{
    return QStringLiteral(KORVALIX_PG_BINDIR "/") + QLatin1String(program);
}

}  // namespace

PgServer::~PgServer()
{
    stop();
}

QStringList PgServer::asServerUser(const QString& program, const QStringList& args) const
{
    // Only root needs the runuser wrapper; any other user runs the program directly.
    if (::geteuid() != 0)
        return QStringList{program} + args;
    return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                       program} +
           args;
}

bool PgServer::run(const QString& program, const QStringList& args, QString* out)
{
    QStringList command = asServerUser(program, args);
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    // The first element is the executable, either the tool itself or runuser, and the rest become
    // its arguments.
    p.start(command.takeFirst(), command);
    // A time-out, a crash or a non-zero exit all count as failure, and stderr plus Qt's error text
    // are kept for error().
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ =
            program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
        return false;
    }
    if (out)
        *out = QString::fromLocal8Bit(p.readAllStandardOutput());
    return true;
}

bool PgServer::start()
{
    // Calling start again while the server runs does nothing and reports success.
    if (running_)
        return true;
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    // made_ keeps initdb to the first start, so a start after stop reuses the existing data
    // folder.
    if (!made_) {
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            // nobody must own the folder, or initdb and the server could not write in it.
            if (!nobody || ::chown(dir_.path().toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
                error_ = QStringLiteral("the temporary folder cannot be given to the user nobody");
                return false;
            }
        }
        if (!run(Bin("initdb"), {"-D", dir_.filePath("data"), "-U", "admin", "--auth-local=trust", "-E", "UTF8",
                                 "--locale=C.UTF-8", "--no-sync"}))
            return false;
        // admin as initdb made it; every other role by its password.
        QFile hba(dir_.filePath("data/pg_hba.conf"));
        // Truncate replaces initdb's rules outright: admin connects without a password, and every
        // other role must give its password.
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            hba.write("local all admin trust\nlocal all all scram-sha-256\n") < 0) {
            error_ = QStringLiteral("pg_hba.conf cannot be written");
            return false;
        }
        hba.close();
        made_ = true;
    }
    // No TCP port: the socket in the folder is the only way in.
    if (!run(Bin("pg_ctl"), {"-D", dir_.filePath("data"), "-l", dir_.filePath("server.log"), "-w", "-t", "60", "-o",
                             "-c listen_addresses='' -k " + dir_.path() + " -c fsync=off", "start"}))
        return false;
    running_ = true;
    return true;
}

bool PgServer::stop()
{
    if (!running_)
        return true;
    // Cleared before pg_ctl runs, so a failed stop still leaves the object as not running.
    running_ = false;
    return run(Bin("pg_ctl"), {"-D", dir_.filePath("data"), "-m", "immediate", "-w", "stop"});
}

QString PgServer::uri(const QString& database, const QString& user, const QString& password) const
{
    // A host that is a folder path makes libpq connect through the socket in that folder.
    QString text = QStringLiteral("host=%1 dbname=%2 user=%3").arg(dir_.path(), database, user);
    if (!password.isEmpty())
        text += QStringLiteral(" password=") + password;
    return text;
}

bool PgServer::sql(const QString& database, const QString& statements, QString* rows)
{
    QProcess p;
    // -X skips any psqlrc, -A and -t give bare rows, and ON_ERROR_STOP makes an SQL error end psql
    // with a non-zero exit.
    p.start(Bin("psql"), {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", uri(database), "-c", statements});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = QStringLiteral("psql: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    if (rows)
        *rows = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

PgSession::~PgSession()
{
    if (psql_.state() != QProcess::NotRunning) {
        psql_.closeWriteChannel();
        // Closing stdin lets psql finish at end of input; it is killed only if that takes longer
        // than 30 seconds.
        if (!psql_.waitForFinished(30000))
            psql_.kill();
        psql_.waitForFinished(30000);
    }
}

bool PgSession::run(const QString& database, const QString& statements)
{
    // psql starts on the first call, and again after it has exited, for example after
    // ON_ERROR_STOP.
    if (psql_.state() == QProcess::NotRunning) {
        psql_.start(Bin("psql"), {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", server_.uri(database)});
        if (!psql_.waitForStarted(30000)) {
            error_ = QStringLiteral("psql does not start: ") + psql_.errorString();
            return false;
        }
    }
    // The marker comes back once every statement before it has been done.
    static int count = 0;
    // The counter is static, so it is shared by every session and each marker in the process is
    // distinct.
    const QByteArray marker = "korvalix-session-done-" + QByteArray::number(++count);
    psql_.write(statements.toUtf8() + "\n\\echo " + marker + "\n");
    QByteArray out;
    while (!out.contains(marker)) {
        // If psql exits before printing the marker, one of the statements failed.
        if (psql_.state() == QProcess::NotRunning || !psql_.waitForReadyRead(60000)) {
            error_ = QStringLiteral("psql: ") + QString::fromLocal8Bit(psql_.readAllStandardError());
            return false;
        }
        out += psql_.readAllStandardOutput();
    }
    return true;
}

}  // namespace korvalix::test
