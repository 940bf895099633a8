#pragma once
// The plant database: the journal records of every bench in one PostgreSQL
// table, `upload_records`, reached through libpq. The journal stays the
// queue: a push stores what the database lacks, and a push that cannot reach
// the database loses nothing.
//
// Values reach the database only as statement parameters. The connection
// text may carry a password: no message, record or report ever holds it.

#include "core/status.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvalix {

// The version of `upload_records` this program writes; the table's row in
// `korvalix_schema` holds the version it was made with.
inline constexpr int kPlantSchemaVersion = 2;

// How long the database may keep a push or a query waiting (a lock another
// session holds, a statement, the connection) before it gives up.
inline constexpr int kPlantDefaultTimeoutSeconds = 15;

struct PlantAccess {
    int timeoutSeconds = kPlantDefaultTimeoutSeconds;
    // The database's warnings and libpq's notices, each as one line that
    // names the database as PlantDatabaseName does; dropped when empty.
    std::function<void(const std::string&)> onNotice;
};

// The connection as messages name it: "dbname=plant host=db1 port=5432
// user=bench" from a libpq connection string or URI, never its password or
// any other setting. A value that itself reads as a connection text (a URI
// given as the database name) is never shown. Empty when the text is not a
// connection string.
std::string PlantDatabaseName(const std::string& uri);

// What the last push to a database knew about a journal file (device and
// inode): every record before `end` is in the database, except those the
// database refused as data (their line ends in `refused`). Kept beside the
// journal in "<journal>.plant-mark", so a push that cannot ask the database
// still counts only the records it lacks.
struct JournalMark {
    std::uint64_t device = 0, inode = 0, end = 0;
    std::vector<std::uint64_t> refused;  // ascending, at most kMaxMarkedRefusals
};
inline constexpr std::size_t kMaxMarkedRefusals = 1000;

struct PlantPushResult {
    bool journalOpened = false;
    std::string journalError;  // why the journal could not be read
    bool reached = false;      // connected, and the table is there
    std::string error;         // why not every record was stored; never holds the password
    int records = 0;           // records read from the start offset on
    int stored = 0;            // records the database took now
    int alreadyThere = 0;      // records it held already
    int refused = 0;           // records it refused as data (each named in a note)
    // Records this push could not ask about (the database away, or the push
    // stopped before them) that an earlier push stored.
    int storedEarlier = 0;
    // Records before the start offset that the database refused earlier.
    int refusedEarlier = 0;
    // Byte offset in the journal: every record before it is in the database
    // or was refused as data.
    std::uint64_t confirmedEnd = 0;

    // The records the database lacks.
    int waiting() const { return records - stored - alreadyThere - storedEarlier + refusedEarlier; }
    bool complete() const { return journalOpened && journalError.empty() && error.empty() && waiting() == 0; }
};

// Stores every record of `journal` that the database lacks, one transaction
// per batch (each batch's records inserted in id order, so that pushes of the
// same records at once never deadlock), making the table when it is missing.
// From the start of the journal, or with `resume` from where the mark beside
// it says the last push to this database left off. A record without an id is
// stored under the name-based id of its bytes. `onNote` gets the journal's
// skipped lines and refused records. When the database cannot be reached the
// journal is still read, to count the records that wait.
PlantPushResult PushJournalToPlant(const std::string& uri, const std::string& journal, bool resume,
                                   const std::function<void(const std::string&)>& onNote,
                                   const PlantAccess& access = {});

struct PlantRecordFilter {
    std::string since;  // as the journal's --since; the caller still applies it exactly
    int model = 0;      // 0: any
    std::string bench;  // empty: any
};

// Calls `onRecord` with the stored id and the record (JSON text) of every
// stored record the filter may keep, streaming (the query's time limit is
// the wait for its next row, so a large table is read to its end). A database without the table
// holds no records. Unavailable, with why, when it cannot be reached or refuses.
Status ReadPlantRecords(const std::string& uri, const PlantRecordFilter& filter,
                        const std::function<void(const std::string& id, const std::string& json)>& onRecord,
                        const PlantAccess& access = {});

}  // namespace korvalix
