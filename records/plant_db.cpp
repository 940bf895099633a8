#include "records/plant_db.h"

#include "core/printable_text.h"
#include "records/journal_reader.h"
#include "records/record_id.h"
#include "storage/safe_write.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvalix {

namespace {

// The table and the version row, made once per database. Constant text: no
// value is ever pasted into a statement.
constexpr const char* kCreateSchema = R"(
CREATE TABLE IF NOT EXISTS korvalix_schema (
    name text PRIMARY KEY,
    version integer NOT NULL
);
CREATE TABLE IF NOT EXISTS upload_records (
    record_id uuid PRIMARY KEY,
    time timestamptz,
    bench text,
    firmware text,
    model_code integer,
    outcome text,
    record jsonb NOT NULL,
    unit_serial text,
    kind text,
    verdict text
);
CREATE INDEX IF NOT EXISTS upload_records_time ON upload_records (time);
INSERT INTO korvalix_schema (name, version) VALUES ('upload_records', 2) ON CONFLICT (name) DO NOTHING;
)";

// Version 1 had no unit, kind or verdict columns: added in place, the rows
// written before keep NULL there (their records hold what they held).
constexpr const char* kUpgradeTo2 = R"(
ALTER TABLE upload_records ADD COLUMN IF NOT EXISTS unit_serial text,
    ADD COLUMN IF NOT EXISTS kind text, ADD COLUMN IF NOT EXISTS verdict text;
UPDATE korvalix_schema SET version = 2 WHERE name = 'upload_records' AND version < 2;
)";

constexpr const char* kInsert =
    "INSERT INTO upload_records (record_id, time, bench, firmware, model_code, outcome, record, unit_serial, kind, "
    "verdict) "
    "VALUES ($1::uuid, $2::timestamptz, $3::text, $4::text, $5::integer, $6::text, $7::jsonb, $8::text, $9::text, "
    "$10::text) "
    "ON CONFLICT DO NOTHING";

// Into a version-1 table this role may not upgrade: the record holds the rest.
constexpr const char* kInsertVersion1 =
    "INSERT INTO upload_records (record_id, time, bench, firmware, model_code, outcome, record) "
    "VALUES ($1::uuid, $2::timestamptz, $3::text, $4::text, $5::integer, $6::text, $7::jsonb) "
    "ON CONFLICT DO NOTHING";

constexpr const char* kHasVersion2Columns =
    "SELECT count(*) = 3 FROM information_schema.columns WHERE table_schema = current_schema() "
    "AND table_name = 'upload_records' AND column_name IN ('unit_serial', 'kind', 'verdict')";

constexpr const char* kPresent = "SELECT record_id::text FROM upload_records WHERE record_id = ANY ($1::uuid[])";

constexpr const char* kSelect =
    "SELECT record_id::text, record::text FROM upload_records "
    "WHERE ($1::integer IS NULL OR model_code = $1::integer) "
    "AND ($2::text IS NULL OR bench = $2::text) "
    "AND ($3::timestamptz IS NULL OR time IS NULL OR time >= $3::timestamptz - interval '1 day')";

// Two pushes that find the table missing at once make it one after the other.
constexpr const char* kCreateLock = "SELECT pg_advisory_xact_lock(7165865839243146609)";

constexpr std::size_t kBatchRecords = 200;
constexpr std::size_t kBatchBytes = 4 << 20;

// A value that reads as a connection text of its own ("postgresql://u:pw@/db"
// or "password=pw" given as a database name) may carry a password.
bool LooksLikeConnectionText(const std::string& value)
{
    return value.find("://") != std::string::npos || value.find('=') != std::string::npos;
}

struct ConnectionText {
    bool valid = false;
    std::string name;                  // host, port, database and user only
    std::vector<std::string> secrets;  // to keep out of every message, longest first
    std::string key;                   // the database (not the user), hashed: the mark's key
};

void AddSecret(ConnectionText& out, const std::string& value)
{
    if (value.empty())
        return;
    out.secrets.push_back(value);
    // The server cuts names to 63 bytes before it quotes them.
    if (value.size() > 63)
        out.secrets.push_back(value.substr(0, 63));
}

void SortSecrets(std::vector<std::string>& secrets)
{
    std::sort(secrets.begin(), secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    secrets.erase(std::unique(secrets.begin(), secrets.end()), secrets.end());
}

ConnectionText ParseConnectionText(const std::string& uri)
{
    ConnectionText out;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
    if (!options) {
        // libpq's message may quote the text, password and all: not passed on.
        PQfreemem(error);
        return out;
    }
    out.valid = true;
    std::string dbname, host, port, user, keyText;
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        const std::string key = o->keyword, value = o->val;
        if (key == "password" || key == "sslpassword")
            AddSecret(out, value);
        if (LooksLikeConnectionText(value)) {
            AddSecret(out, value);
            char* nestedError = nullptr;
            if (PQconninfoOption* nested = PQconninfoParse(value.c_str(), &nestedError)) {
                for (const PQconninfoOption* n = nested; n->keyword; ++n)
                    if (n->val &&
                        (std::strcmp(n->keyword, "password") == 0 || std::strcmp(n->keyword, "sslpassword") == 0))
                        AddSecret(out, n->val);
                PQconninfoFree(nested);
            }
            PQfreemem(nestedError);
        }
        if (key == "host" || key == "hostaddr" || key == "port" || key == "dbname" || key == "service")
            keyText += key + '\0' + value + '\0';
        const std::string shown = LooksLikeConnectionText(value) ? "(not shown)" : EscapedForDisplay(value);
        if (key == "dbname")
            dbname = shown;
        else if (key == "host" || (key == "hostaddr" && host.empty()))
            host = shown;
        else if (key == "port")
            port = shown;
        else if (key == "user")
            user = shown;
    }
    PQconninfoFree(options);
    SortSecrets(out.secrets);
    for (const auto& [key, value] :
         {std::pair<const char*, std::string&>{"dbname", dbname}, {"host", host}, {"port", port}, {"user", user}}) {
        if (value.empty())
            continue;
        if (!out.name.empty())
            out.name += ' ';
        out.name += std::string(key) + "=" + value;
    }
    if (out.name.empty())
        out.name = "the default database (libpq environment)";
    out.key =
        QCryptographicHash::hash(QByteArray::fromStdString(keyText), QCryptographicHash::Sha256).toHex().toStdString();
    return out;
}

// One line, every secret replaced wherever it appears, controls escaped.
std::string CleanMessage(std::string text, const std::vector<std::string>& secrets)
{
    for (const std::string& secret : secrets)
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    for (char& c : text)
        if (c == '\n' || c == '\t' || c == '\r')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)  // runs of blanks (libpq's indents) as one
        if (text[i] != ' ' || out.empty() || out.back() != ' ')
            out += text[i];
    return EscapedForDisplay(out);
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

using Clock = std::chrono::steady_clock;

// The server ends a wait for a lock or a statement after the time given; the
// program gives up by itself a little later, for a server that answers nothing.
constexpr std::chrono::seconds kClientGrace{10};

class Connection {
public:
    explicit Connection(const PlantAccess& access) : access_(access) {}
    ~Connection()
    {
        if (conn_)
            PQfinish(conn_);
    }

    bool open(const std::string& uri, std::string* error)
    {
        const ConnectionText text = ParseConnectionText(uri);
        secrets_ = text.secrets;
        if (!text.valid) {
            *error = "the plant database's connection text is neither a libpq connection string nor a URI";
            return false;
        }
        name_ = text.name;
        key_ = text.key;
        // Defaults first: the connection text overrides them. The encoding last:
        // records are UTF-8 whatever the text says.
        const std::string connectTimeout = std::to_string(std::max(2, access_.timeoutSeconds));
        std::vector<const char*> keys{"fallback_application_name"}, values{"korvalix"};
        if (!std::getenv("PGCONNECT_TIMEOUT"))
            keys.push_back("connect_timeout"), values.push_back(connectTimeout.c_str());
        keys.push_back("tcp_user_timeout"), values.push_back("30000");
        keys.push_back("dbname"), values.push_back(uri.c_str());
        keys.push_back("client_encoding"), values.push_back("UTF8");
        keys.push_back(nullptr), values.push_back(nullptr);
        // Started, not made at once, so that the notices of the start-up
        // already reach the program's own lines, never standard error.
        conn_ = PQconnectStartParams(keys.data(), values.data(), 1);
        if (conn_)
            PQsetNoticeReceiver(conn_, &Connection::notice, this);
        if (!conn_ || PQstatus(conn_) == CONNECTION_BAD || !finishConnect()) {
            *error = "the plant database (" + name_ + ") cannot be reached: " + lastError();
            return false;
        }
        // Values as parameters; the time limits in milliseconds. Notices below
        // warnings (CREATE ... IF NOT EXISTS) say nothing worth a line.
        const std::string ms = std::to_string(access_.timeoutSeconds * 1000);
        const std::optional<std::string> limit = ms;
        const Result r = query(
            "SELECT set_config('lock_timeout', $1::text, false), set_config('statement_timeout', $1::text, false), "
            "set_config('idle_in_transaction_session_timeout', $1::text, false), "
            "set_config('client_min_messages', 'warning', false)",
            {&limit});
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
            *error = refusal(r.get());
            return false;
        }
        return true;
    }

    const std::string& name() const { return name_; }
    const std::string& key() const { return key_; }
    PGconn* get() const { return conn_; }

    std::string lastError() const
    {
        if (timedOut_)
            return "no answer within " + std::to_string(access_.timeoutSeconds) + " s";
        return CleanMessage(conn_ ? PQerrorMessage(conn_) : "out of memory", secrets_);
    }

    // The server's message: severity, text and detail, never the statement
    // or the record it quotes as context.
    std::string errorOf(const PGresult* r) const
    {
        if (timedOut_ || !r)
            return lastError();
        const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY);
        const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
        if (!primary) {
            const char* text = PQresultErrorMessage(r);
            return text && *text ? CleanMessage(text, secrets_) : lastError();
        }
        std::string text = std::string(severity ? severity : "ERROR") + ": " + primary;
        if (detail)
            text += " (" + std::string(detail) + ")";
        return CleanMessage(text, secrets_);
    }

    // Why a statement failed, as one sentence naming the database.
    std::string refusal(const PGresult* r) const
    {
        if (timedOut_)
            return "the plant database (" + name_ + ") did not answer within " +
                   std::to_string(access_.timeoutSeconds) + " s (and its grace of " +
                   std::to_string(kClientGrace.count()) + " s)";
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        // A lock another session holds, or a statement that ran too long.
        if (state && (std::strcmp(state, "55P03") == 0 || std::strcmp(state, "57014") == 0))
            return "the plant database (" + name_ + ") kept this waiting longer than " +
                   std::to_string(access_.timeoutSeconds) +
                   " s (another session holds a lock on the table, or a statement ran that long): " + errorOf(r);
        return "the plant database (" + name_ + ") refused: " + errorOf(r);
    }

    // A statement without parameters; false and `error` when it fails.
    bool run(const char* sql, std::string* error, ExecStatusType expected = PGRES_COMMAND_OK)
    {
        const Result r = last(PQsendQuery(conn_, sql));
        if (PQresultStatus(r.get()) == expected)
            return true;
        *error = refusal(r.get());
        return false;
    }

    Result query(const char* sql, std::initializer_list<const std::optional<std::string>*> params)
    {
        std::vector<const char*> values;
        for (const auto* p : params)
            values.push_back(p->has_value() ? (*p)->c_str() : nullptr);
        return last(PQsendQueryParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    }

    // Waits until the next result can be taken without blocking, at most the
    // time limit and its grace from now. False when the server said nothing
    // for that long: the connection is given up.
    bool awaitResult()
    {
        if (timedOut_)
            return false;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(access_.timeoutSeconds) + kClientGrace;
        while (PQisBusy(conn_)) {
            if (!awaitSocket(POLLIN, deadline)) {
                timedOut_ = true;
                return false;
            }
            if (!PQconsumeInput(conn_))
                return true;  // the failure is in the next result
        }
        return true;
    }

private:
    static void notice(void* self, const PGresult* r)
    {
        auto* c = static_cast<Connection*>(self);
        if (c->access_.onNotice)
            c->access_.onNotice("the plant database (" + c->name_ + ") says: " + c->errorOf(r));
    }

    // Waits for the socket; false at the deadline.
    bool awaitSocket(short events, Clock::time_point deadline)
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p{PQsocket(conn_), events, 0};
            if (p.fd < 0)
                return true;  // nothing to wait for: libpq reports the state
            const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
            if (n > 0)
                return true;
            if (n < 0 && errno != EINTR)
                return true;
        }
    }

    bool finishConnect()
    {
        // libpq's own rule for connect_timeout: whole seconds, at least 2, 0 for none.
        int seconds = 0;
        if (PQconninfoOption* in = PQconninfo(conn_)) {
            for (const PQconninfoOption* o = in; o->keyword; ++o)
                if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val)
                    seconds = std::atoi(o->val);
            PQconninfoFree(in);
        }
        const Clock::time_point deadline =
            seconds > 0 ? Clock::now() + std::chrono::seconds(std::max(2, seconds)) : Clock::time_point::max();
        PostgresPollingStatusType state = PGRES_POLLING_WRITING;
        for (;;) {
            if (state == PGRES_POLLING_OK) {
                addSecret(PQpass(conn_));
                return true;
            }
            if (state == PGRES_POLLING_FAILED) {
                addSecret(PQpass(conn_));
                return false;
            }
            if (!awaitSocket(state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) {
                timedOut_ = true;
                return false;
            }
            state = PQconnectPoll(conn_);
        }
    }

    // The password in use (from the environment, a service or password file)
    // is no more shown than one in the text.
    void addSecret(const char* password)
    {
        if (password && *password) {
            secrets_.push_back(password);
            SortSecrets(secrets_);
        }
    }

    // The last result of what was sent, or the first failure; null when
    // nothing could be sent or the server fell silent.
    Result last(int sent)
    {
        if (!sent)
            return nullptr;
        Result kept;
        bool failed = false;
        while (awaitResult()) {
            PGresult* raw = PQgetResult(conn_);
            if (!raw)
                return kept;
            Result r(raw);
            if (failed)
                continue;
            failed = PQresultStatus(r.get()) == PGRES_FATAL_ERROR || PQresultStatus(r.get()) == PGRES_BAD_RESPONSE;
            kept = std::move(r);
        }
        return nullptr;
    }

    const PlantAccess& access_;
    PGconn* conn_ = nullptr;
    std::string name_, key_;
    std::vector<std::string> secrets_;
    bool timedOut_ = false;
};

bool TableExists(Connection& db, const char* name, bool& exists, std::string* error)
{
    const std::optional<std::string> table = std::string(name);
    const Result r = db.query("SELECT to_regclass($1::text) IS NOT NULL", {&table});
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) {
        *error = db.refusal(r.get());
        return false;
    }
    exists = PQgetvalue(r.get(), 0, 0)[0] == 't';
    return true;
}

// Makes the table when it is missing and refuses a table of a newer version.
bool EnsureTable(Connection& db, std::string* error)
{
    bool exists = false;
    if (!TableExists(db, "upload_records", exists, error))
        return false;
    if (!exists) {
        if (!db.run("BEGIN", error) || !db.run(kCreateLock, error, PGRES_TUPLES_OK))
            return false;
        // Another push may have made it while this one waited for the lock.
        if (!TableExists(db, "upload_records", exists, error))
            return false;
        if (!exists && !db.run(kCreateSchema, error)) {
            *error += " (the table upload_records is missing, and this role may not make it)";
            return false;
        }
        if (!db.run("COMMIT", error))
            return false;
    }
    bool versioned = false;
    if (!TableExists(db, "korvalix_schema", versioned, error))
        return false;
    if (!versioned)
        return true;  // made by hand: taken as it is
    const std::optional<std::string> table = std::string("upload_records");
    const Result r = db.query("SELECT version FROM korvalix_schema WHERE name = $1::text", {&table});
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        *error = db.refusal(r.get());
        return false;
    }
    if (PQntuples(r.get()) == 1 && std::atoi(PQgetvalue(r.get(), 0, 0)) > kPlantSchemaVersion) {
        *error = "the plant database (" + db.name() + ") holds upload_records of schema version " +
                 PQgetvalue(r.get(), 0, 0) + "; this program writes version " + std::to_string(kPlantSchemaVersion);
        return false;
    }
    // A version-1 table is upgraded in place by a role that may; one that may
    // not keeps writing version-1 rows, and the owner's next push upgrades.
    if (PQntuples(r.get()) == 1 && std::atoi(PQgetvalue(r.get(), 0, 0)) < 2) {
        std::string ignored;
        if (db.run("BEGIN", &ignored) && db.run(kCreateLock, &ignored, PGRES_TUPLES_OK) &&
            db.run(kUpgradeTo2, &ignored) && db.run("COMMIT", &ignored))
            return true;
        (void)db.run("ROLLBACK", &ignored);
    }
    return true;
}

// Whether the table has the unit, kind and verdict columns (version 2).
bool HasVersion2Columns(Connection& db)
{
    const Result r = db.query(kHasVersion2Columns, {});
    return PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1 && PQgetvalue(r.get(), 0, 0)[0] == 't';
}

std::optional<std::string> TextMember(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return std::nullopt;
    return v.toString().toStdString();
}

// The record's time as the database takes it, or none when it is not a time.
std::optional<std::string> TimeMember(const QJsonObject& o)
{
    const QDateTime t = QDateTime::fromString(o.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

std::optional<std::string> ModelMember(const QJsonObject& o)
{
    const QJsonValue code = o.value(QLatin1String("model")).toObject().value(QLatin1String("code"));
    const double v = code.toDouble(-1);
    if (!code.isDouble() || v < 0 || v > 2147483647 || v != static_cast<double>(static_cast<long long>(v)))
        return std::nullopt;
    return std::to_string(static_cast<long long>(v));
}

struct Row {
    int line = 0;
    std::uint64_t end = 0;
    std::optional<std::string> id, time, bench, firmware, model, outcome, json;
    std::optional<std::string> unitSerial, kind, verdict;
    bool refused = false;
};

// The mark beside the journal: "korvalix-plant-mark 1", then the database's
// key, device, inode, end, the count of refused records and their line ends.
constexpr const char* kMarkMagic = "korvalix-plant-mark";
constexpr std::size_t kMaxMarkBytes = 64 * 1024;

std::string MarkPath(const std::string& journal)
{
    return journal + ".plant-mark";
}

// The mark of the last push of `journal` to the database `key`, when it
// still describes this file (same device and inode, not shorter).
std::optional<JournalMark> ReadMark(const std::string& journal, const std::string& key, const struct stat& file)
{
    const int fd = ::open(MarkPath(journal).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::size_t(info.st_size) <= kMaxMarkBytes) {
        text.resize(std::size_t(info.st_size));
        if (::read(fd, text.data(), text.size()) != ssize_t(text.size()))
            text.clear();
    }
    ::close(fd);
    std::istringstream in(text);
    std::string magic, markKey;
    int version = 0;
    std::size_t count = 0;
    JournalMark mark;
    if (!(in >> magic >> version >> markKey >> mark.device >> mark.inode >> mark.end >> count) || magic != kMarkMagic ||
        version != 1 || markKey != key || count > kMaxMarkedRefusals)
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t end = 0;
        if (!(in >> end) || end > mark.end || (!mark.refused.empty() && end <= mark.refused.back()))
            return std::nullopt;
        mark.refused.push_back(end);
    }
    if (mark.device != std::uint64_t(file.st_dev) || mark.inode != std::uint64_t(file.st_ino) ||
        mark.end > std::uint64_t(file.st_size))
        return std::nullopt;
    return mark;
}

// Kept when it can be written; a mark that cannot only costs a count that
// includes records the database holds.
void WriteMark(const std::string& journal, const std::string& key, const JournalMark& mark)
{
    std::string text = std::string(kMarkMagic) + " 1 " + key + " " + std::to_string(mark.device) + " " +
                       std::to_string(mark.inode) + " " + std::to_string(mark.end) + " " +
                       std::to_string(mark.refused.size());
    for (const std::uint64_t end : mark.refused)
        text += " " + std::to_string(end);
    text += "\n";
    (void)WriteFileAtomically(MarkPath(journal), text);
}

class Pusher {
public:
    Pusher(Connection* db, PlantPushResult& result, const std::function<void(const std::string&)>& onNote,
           const std::optional<JournalMark>& known)
        : db_(db), result_(result), onNote_(onNote), known_(known), version2_(db && HasVersion2Columns(*db))
    {
    }

    void add(const JournalEntry& entry)
    {
        ++result_.records;
        if (!db_)
            return unchecked(entry.end);
        Row row;
        row.line = entry.line;
        row.end = entry.end;
        const QJsonObject& o = entry.record;
        row.id = EffectiveRecordId(o.value(QLatin1String("id")).toString().toStdString(), entry.text);
        row.time = TimeMember(o);
        row.bench = TextMember(o, "bench");
        row.firmware = TextMember(o, "firmware");
        row.model = ModelMember(o);
        row.outcome = TextMember(o, "outcome");
        row.unitSerial = TextMember(o, "unit_serial");
        row.kind = TextMember(o, "kind");
        if (!row.kind)
            row.kind = "upload";  // records from before kinds are uploads
        row.verdict = TextMember(o.value(QLatin1String("verdict")).toObject(), "result");
        row.json = entry.text;
        bytes_ += entry.text.size();
        batch_.push_back(std::move(row));
        if (batch_.size() >= kBatchRecords || bytes_ >= kBatchBytes)
            flush();
    }

    // Sends what is left; the journal's end is confirmed when nothing waits.
    void finish(std::uint64_t journalEnd)
    {
        flush();
        if (db_ && !gap_)
            result_.confirmedEnd = std::max(result_.confirmedEnd, journalEnd);
    }

    // Line ends of the records refused as data before confirmedEnd.
    const std::vector<std::uint64_t>& refusedEnds() const { return refusedEnds_; }

private:
    // A record this push cannot ask about: the database lacks it unless the
    // mark says an earlier push stored it.
    void unchecked(std::uint64_t end)
    {
        if (known_ && end <= known_->end && !std::binary_search(known_->refused.begin(), known_->refused.end(), end))
            ++result_.storedEarlier;
    }

    void fail(const std::string& error)
    {
        result_.error = error;
        db_ = nullptr;
        gap_ = true;
        for (const Row& row : batch_)
            if (!row.refused)
                unchecked(row.end);
        batch_.clear();
        bytes_ = 0;
    }

    void flush()
    {
        if (!db_ || batch_.empty()) {
            batch_.clear();
            bytes_ = 0;
            return;
        }
        // Each transaction inserts in id order: two pushes of the same records
        // (journals holding them in other orders) then wait for each other at
        // most once, and never each for the other.
        std::vector<Row*> byId;
        for (Row& row : batch_)
            byId.push_back(&row);
        std::sort(byId.begin(), byId.end(), [](const Row* a, const Row* b) { return *a->id < *b->id; });
        // A record the database refuses as data is named and left out, and
        // the batch is sent again without it.
        for (;;) {
            int stored = 0, already = 0;
            std::string error;
            if (!db_->run("BEGIN", &error))
                return fail(error);
            std::string ids = "{";
            for (const Row& row : batch_)
                ids += (ids.size() > 1 ? "," : "") + *row.id;
            const std::optional<std::string> idArray = ids + "}";
            const Result present = db_->query(kPresent, {&idArray});
            if (PQresultStatus(present.get()) != PGRES_TUPLES_OK)
                return fail(db_->refusal(present.get()));
            std::set<std::string> there;
            for (int i = 0; i < PQntuples(present.get()); ++i)
                there.insert(PQgetvalue(present.get(), i, 0));
            Row* refused = nullptr;
            std::string why;
            for (Row* row : byId) {
                if (row->refused)
                    continue;
                if (there.count(*row->id)) {
                    ++already;
                    continue;
                }
                const Result r =
                    version2_
                        ? db_->query(kInsert, {&row->id, &row->time, &row->bench, &row->firmware, &row->model,
                                               &row->outcome, &row->json, &row->unitSerial, &row->kind, &row->verdict})
                        : db_->query(kInsertVersion1, {&row->id, &row->time, &row->bench, &row->firmware, &row->model,
                                                       &row->outcome, &row->json});
                if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) {
                    (std::string(PQcmdTuples(r.get())) == "1" ? stored : already) += 1;
                    continue;
                }
                const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
                if (state && std::string(state).rfind("22", 0) == 0) {  // data exception: this record only
                    refused = row;
                    why = db_->errorOf(r.get());
                    break;
                }
                return fail(db_->refusal(r.get()));
            }
            if (refused) {
                if (!db_->run("ROLLBACK", &error))
                    return fail(error);
                refused->refused = true;
                ++result_.refused;
                if (onNote_)
                    onNote_("line " + std::to_string(refused->line) +
                            ": the plant database refused the record: " + why);
                continue;
            }
            if (!db_->run("COMMIT", &error))
                return fail(error);
            result_.stored += stored;
            result_.alreadyThere += already;
            // A refused record is confirmed as refused: the mark passes it
            // while it can remember it.
            for (const Row& row : batch_) {
                if (row.refused && !gap_) {
                    if (refusedEnds_.size() < kMaxMarkedRefusals)
                        refusedEnds_.push_back(row.end);
                    else
                        gap_ = true;
                }
                if (!gap_)
                    result_.confirmedEnd = row.end;
            }
            break;
        }
        batch_.clear();
        bytes_ = 0;
    }

    Connection* db_;
    PlantPushResult& result_;
    const std::function<void(const std::string&)>& onNote_;
    const std::optional<JournalMark>& known_;
    bool version2_;  // the table has the unit, kind and verdict columns
    std::vector<Row> batch_;
    std::size_t bytes_ = 0;
    bool gap_ = false;  // a record before this point is not confirmed
    std::vector<std::uint64_t> refusedEnds_;
};

}  // namespace

std::string PlantDatabaseName(const std::string& uri)
{
    return ParseConnectionText(uri).name;
}

PlantPushResult PushJournalToPlant(const std::string& uri, const std::string& journal, bool resume,
                                   const std::function<void(const std::string&)>& onNote, const PlantAccess& access)
{
    PlantPushResult result;
    const ConnectionText text = ParseConnectionText(uri);
    struct stat file {};
    const bool found = ::stat(journal.c_str(), &file) == 0;
    const std::optional<JournalMark> known = found ? ReadMark(journal, text.key, file) : std::nullopt;
    // Resumed where the mark says every record is in the database or refused.
    std::uint64_t from = 0;
    std::vector<std::uint64_t> refusedBefore;
    if (resume && known) {
        from = known->end;
        refusedBefore = known->refused;
        result.refusedEarlier = int(refusedBefore.size());
    }
    result.confirmedEnd = from;
    Connection db(access);
    std::string error;
    const bool reached = db.open(uri, &error) && EnsureTable(db, &error);
    result.reached = reached;
    if (!reached)
        result.error = error;
    Pusher pusher(reached ? &db : nullptr, result, onNote, known);
    const JournalReadResult read = ReadJournal(
        journal, {}, [&](const JournalEntry& entry) { pusher.add(entry); },
        [&](int, const std::string& note) {
            if (onNote)
                onNote(note);
        },
        from);
    result.journalOpened = read.opened;
    result.journalError = read.error;
    if (!read.opened || !read.error.empty() || !found)
        return result;
    pusher.finish(read.end);
    // What this push confirmed; what an earlier one knew beyond it stays known.
    JournalMark mark;
    mark.device = std::uint64_t(file.st_dev);
    mark.inode = std::uint64_t(file.st_ino);
    mark.end = result.confirmedEnd;
    mark.refused = refusedBefore;
    for (const std::uint64_t end : pusher.refusedEnds())
        if (end <= mark.end)
            mark.refused.push_back(end);
    if (known && known->end > mark.end)
        return result;
    if (mark.refused.size() > kMaxMarkedRefusals)
        return result;
    if (!known || known->end != mark.end || known->refused != mark.refused)
        WriteMark(journal, text.key, mark);
    return result;
}

namespace {

bool ReadRecords(const std::string& uri, const PlantRecordFilter& filter,
                 const std::function<void(const std::string& id, const std::string& json)>& onRecord,
                 std::string* error, const PlantAccess& access)
{
    Connection db(access);
    bool exists = false;
    if (!db.open(uri, error) || !TableExists(db, "upload_records", exists, error))
        return false;
    // The rows stream as fast as the caller takes them: no limit on the whole
    // statement, only on a lock and on the wait for each row.
    if (!db.run("SET statement_timeout = 0", error))
        return false;
    if (!exists)
        return true;
    std::optional<std::string> model, bench, since;
    if (filter.model != 0)
        model = std::to_string(filter.model);
    if (!filter.bench.empty())
        bench = filter.bench;
    if (!filter.since.empty()) {
        std::string t = filter.since;
        if (t.back() == 'Z' || t.back() == 'z')
            t.pop_back();
        since = t + (t.size() == 10 ? "T00:00:00Z" : "Z");
    }
    const char* values[3] = {model ? model->c_str() : nullptr, bench ? bench->c_str() : nullptr,
                             since ? since->c_str() : nullptr};
    // Row by row: a plant's records never sit in memory at once.
    if (!PQsendQueryParams(db.get(), kSelect, 3, nullptr, values, nullptr, nullptr, 0) ||
        !PQsetSingleRowMode(db.get())) {
        *error = db.refusal(nullptr);
        return false;
    }
    bool ok = true;
    for (;;) {
        if (!db.awaitResult()) {
            *error = db.refusal(nullptr);
            return false;
        }
        PGresult* raw = PQgetResult(db.get());
        if (!raw)
            break;
        const Result r(raw);
        const ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_SINGLE_TUPLE) {
            if (ok)
                onRecord(PQgetvalue(r.get(), 0, 0),
                         std::string(PQgetvalue(r.get(), 0, 1), std::size_t(PQgetlength(r.get(), 0, 1))));
        } else if (status != PGRES_TUPLES_OK && ok) {
            ok = false;
            *error = db.refusal(r.get());
        }
    }
    return ok;
}

}  // namespace

Status ReadPlantRecords(const std::string& uri, const PlantRecordFilter& filter,
                        const std::function<void(const std::string& id, const std::string& json)>& onRecord,
                        const PlantAccess& access)
{
    std::string error;
    if (ReadRecords(uri, filter, onRecord, &error, access))
        return Status::Done();
    return Status::Failed(Failure::Unavailable, error);
}

}  // namespace korvalix
