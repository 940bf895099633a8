#pragma once
// A private PostgreSQL server for tests: initdb into a temporary folder, the
// server on a Unix socket in that folder and no TCP port, stopped (and the
// folder removed) at the end. Run as root, the server runs as "nobody", whom
// PostgreSQL accepts, and the folder belongs to that user.
//
// Roles: "admin" (superuser, trust) and any role made with a password
// (scram-sha-256 over the socket, so a wrong password is refused).

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace korvalix::test {

class PgServer {
public:
    PgServer() = default;
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;
    ~PgServer();

    // initdb (the first time) and start; false with error() when it fails.
    bool start();
    // Stops the server at once; its data stays for the next start.
    bool stop();
    const QString& error() const { return error_; }

    // The folder of the server's socket: the host of a connection to it.
    QString socketDir() const { return dir_.path(); }

    // A libpq connection string to `database` as `user` (with `password`).
    QString uri(const QString& database, const QString& user = QStringLiteral("admin"),
                const QString& password = {}) const;

    // Runs SQL through psql as admin; the rows printed unaligned, '|' between
    // fields, one line each. False with error() when psql fails.
    bool sql(const QString& database, const QString& statements, QString* rows = nullptr);

private:
    QStringList asServerUser(const QString& program, const QStringList& args) const;
    bool run(const QString& program, const QStringList& args, QString* out = nullptr);

    QTemporaryDir dir_;
    bool made_ = false, running_ = false;
    QString error_;
};

// A session of its own that stays open between statements (psql reading its
// standard input), to hold a lock while the programs under test run.
class PgSession {
public:
    explicit PgSession(const PgServer& server) : server_(server) {}
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;
    ~PgSession();

    // Runs SQL in the session and returns once psql has done it; false with
    // error() when it fails or psql ends.
    bool run(const QString& database, const QString& statements);
    const QString& error() const { return error_; }

private:
    const PgServer& server_;
    QProcess psql_;
    QString error_;
};

}  // namespace korvalix::test
