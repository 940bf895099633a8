#include "records/plant_db.h"

#include "records/journal_reader.h"
#include "records/record_id.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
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
    record jsonb NOT NULL
);
CREATE INDEX IF NOT EXISTS upload_records_time ON upload_records (time);
INSERT INTO korvalix_schema (name, version) VALUES ('upload_records', 1) ON CONFLICT (name) DO NOTHING;
)";

constexpr const char* kInsert =
    "INSERT INTO upload_records (record_id, time, bench, firmware, model_code, outcome, record) "
    "VALUES ($1::uuid, $2::timestamptz, $3::text, $4::text, $5::integer, $6::text, $7::jsonb) "
    "ON CONFLICT DO NOTHING";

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

struct ConnectionText {
    bool valid = false;
    std::string name;      // host, port, database and user only
    std::string password;  // to keep out of every message
};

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
    std::string dbname, host, port, user;
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const std::string key = o->keyword;
        if (key == "dbname")
            dbname = o->val;
        else if (key == "host" || (key == "hostaddr" && host.empty()))
            host = o->val;
        else if (key == "port")
            port = o->val;
        else if (key == "user")
            user = o->val;
        else if (key == "password")
            out.password = o->val;
    }
    PQconninfoFree(options);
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
    return out;
}

// One line, the password (if any) replaced wherever it appears.
std::string CleanMessage(std::string text, const std::string& password)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\t')
            c = ' ';
    if (!password.empty())
        for (std::size_t at = text.find(password); at != std::string::npos; at = text.find(password, at + 3))
            text.replace(at, password.size(), "***");
    return text;
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class Connection {
public:
    ~Connection()
    {
        if (conn_)
            PQfinish(conn_);
    }

    bool open(const std::string& uri, std::string* error)
    {
        const ConnectionText text = ParseConnectionText(uri);
        password_ = text.password;
        if (!text.valid) {
            *error = "the plant database's connection text is neither a libpq connection string nor a URI";
            return false;
        }
        name_ = text.name;
        // Defaults first: the connection text overrides them. The encoding last:
        // records are UTF-8 whatever the text says.
        std::vector<const char*> keys{"fallback_application_name"}, values{"korvalix"};
        if (!std::getenv("PGCONNECT_TIMEOUT"))
            keys.push_back("connect_timeout"), values.push_back("10");
        keys.push_back("tcp_user_timeout"), values.push_back("30000");
        keys.push_back("dbname"), values.push_back(uri.c_str());
        keys.push_back("client_encoding"), values.push_back("UTF8");
        keys.push_back(nullptr), values.push_back(nullptr);
        conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            *error = "the plant database (" + name_ + ") cannot be reached: " + lastError();
            return false;
        }
        return true;
    }

    const std::string& name() const { return name_; }
    PGconn* get() const { return conn_; }

    std::string lastError() const { return CleanMessage(conn_ ? PQerrorMessage(conn_) : "out of memory", password_); }
    std::string errorOf(const PGresult* r) const
    {
        const char* text = r ? PQresultErrorMessage(r) : nullptr;
        return text && *text ? CleanMessage(text, password_) : lastError();
    }

    // A statement without parameters; false and `error` when it fails.
    bool run(const char* sql, std::string* error, ExecStatusType expected = PGRES_COMMAND_OK)
    {
        const Result r(PQexec(conn_, sql));
        if (PQresultStatus(r.get()) == expected)
            return true;
        *error = "the plant database (" + name_ + ") refused: " + errorOf(r.get());
        return false;
    }

    Result query(const char* sql, std::initializer_list<const std::optional<std::string>*> params)
    {
        std::vector<const char*> values;
        for (const auto* p : params)
            values.push_back(p->has_value() ? (*p)->c_str() : nullptr);
        return Result(PQexecParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    }

private:
    PGconn* conn_ = nullptr;
    std::string name_;
    std::string password_;
};

bool TableExists(Connection& db, const char* name, bool& exists, std::string* error)
{
    const std::optional<std::string> table = std::string(name);
    const Result r = db.query("SELECT to_regclass($1::text) IS NOT NULL", {&table});
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) {
        *error = "the plant database (" + db.name() + ") refused: " + db.errorOf(r.get());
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
        *error = "the plant database (" + db.name() + ") refused: " + db.errorOf(r.get());
        return false;
    }
    if (PQntuples(r.get()) == 1 && std::atoi(PQgetvalue(r.get(), 0, 0)) > kPlantSchemaVersion) {
        *error = "the plant database (" + db.name() + ") holds upload_records of schema version " +
                 PQgetvalue(r.get(), 0, 0) + "; this program writes version " + std::to_string(kPlantSchemaVersion);
        return false;
    }
    return true;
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
    bool refused = false;
};

class Pusher {
public:
    Pusher(Connection* db, PlantPushResult& result, const std::function<void(const std::string&)>& onNote)
        : db_(db), result_(result), onNote_(onNote)
    {
    }

    void add(const JournalEntry& entry)
    {
        ++result_.records;
        if (!db_)
            return;  // not reached: the record waits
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

private:
    void fail(const std::string& error)
    {
        result_.error = error;
        db_ = nullptr;
        gap_ = true;
    }

    void flush()
    {
        if (!db_ || batch_.empty()) {
            batch_.clear();
            bytes_ = 0;
            return;
        }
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
                return fail("the plant database (" + db_->name() + ") refused: " + db_->errorOf(present.get()));
            std::set<std::string> there;
            for (int i = 0; i < PQntuples(present.get()); ++i)
                there.insert(PQgetvalue(present.get(), i, 0));
            Row* refused = nullptr;
            std::string why;
            for (Row& row : batch_) {
                if (row.refused)
                    continue;
                if (there.count(*row.id)) {
                    ++already;
                    continue;
                }
                const Result r = db_->query(
                    kInsert, {&row.id, &row.time, &row.bench, &row.firmware, &row.model, &row.outcome, &row.json});
                if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) {
                    (std::string(PQcmdTuples(r.get())) == "1" ? stored : already) += 1;
                    continue;
                }
                const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
                if (state && std::string(state).rfind("22", 0) == 0) {  // data exception: this record only
                    refused = &row;
                    why = db_->errorOf(r.get());
                    break;
                }
                return fail("the plant database (" + db_->name() + ") refused: " + db_->errorOf(r.get()));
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
            for (const Row& row : batch_) {
                gap_ = gap_ || row.refused;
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
    std::vector<Row> batch_;
    std::size_t bytes_ = 0;
    bool gap_ = false;  // a record before this point is not in the database
};

}  // namespace

std::uint64_t ResumeOffset(const std::string& journal, const JournalMark& mark)
{
    struct stat info {};
    if (mark.end == 0 || ::stat(journal.c_str(), &info) != 0 || std::uint64_t(info.st_dev) != mark.device ||
        std::uint64_t(info.st_ino) != mark.inode || std::uint64_t(info.st_size) < mark.end)
        return 0;
    return mark.end;
}

std::string PlantDatabaseName(const std::string& uri)
{
    return ParseConnectionText(uri).name;
}

PlantPushResult PushJournalToPlant(const std::string& uri, const std::string& journal, std::uint64_t from,
                                   const std::function<void(const std::string&)>& onNote)
{
    PlantPushResult result;
    result.confirmedEnd = from;
    struct stat info {};
    if (::stat(journal.c_str(), &info) == 0)
        result.mark = {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), 0};
    Connection db;
    std::string error;
    const bool reached = db.open(uri, &error) && EnsureTable(db, &error);
    result.reached = reached;
    if (!reached)
        result.error = error;
    Pusher pusher(reached ? &db : nullptr, result, onNote);
    const JournalReadResult read = ReadJournal(
        journal, {}, [&](const JournalEntry& entry) { pusher.add(entry); },
        [&](int, const std::string& note) {
            if (onNote)
                onNote(note);
        },
        from);
    result.journalOpened = read.opened;
    result.journalError = read.error;
    if (read.opened && read.error.empty())
        pusher.finish(read.end);
    result.mark.end = result.confirmedEnd;
    return result;
}

bool ReadPlantRecords(const std::string& uri, const PlantRecordFilter& filter,
                      const std::function<void(const std::string& id, const std::string& json)>& onRecord,
                      std::string* error)
{
    Connection db;
    bool exists = false;
    if (!db.open(uri, error) || !TableExists(db, "upload_records", exists, error))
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
        *error = "the plant database (" + db.name() + ") refused: " + db.lastError();
        return false;
    }
    bool ok = true;
    while (PGresult* raw = PQgetResult(db.get())) {
        const Result r(raw);
        const ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_SINGLE_TUPLE) {
            if (ok)
                onRecord(PQgetvalue(r.get(), 0, 0),
                         std::string(PQgetvalue(r.get(), 0, 1), std::size_t(PQgetlength(r.get(), 0, 1))));
        } else if (status != PGRES_TUPLES_OK && ok) {
            ok = false;
            *error = "the plant database (" + db.name() + ") refused: " + db.errorOf(r.get());
        }
    }
    return ok;
}

}  // namespace korvalix
