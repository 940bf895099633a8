#pragma once
// The plant database: the journal records of every bench in one PostgreSQL
// table, `upload_records`, reached through libpq. The journal stays the
// queue: a push stores what the database lacks, and a push that cannot reach
// the database loses nothing.
//
// Values reach the database only as statement parameters. The connection
// text may carry a password: no message, record or report ever holds it.

#include <cstdint>
#include <functional>
#include <string>

namespace korvalix {

// The version of `upload_records` this program writes; the table's row in
// `korvalix_schema` holds the version it was made with.
inline constexpr int kPlantSchemaVersion = 1;

// The connection as messages name it: "dbname=plant host=db1 port=5432
// user=bench" from a libpq connection string or URI, never its password or
// any other setting. Empty when the text is not a connection string.
std::string PlantDatabaseName(const std::string& uri);

// Where a push left off: the journal file (device and inode) and the byte
// offset before which every record is in the database.
struct JournalMark {
    std::uint64_t device = 0, inode = 0, end = 0;
};

// The offset the next push of `journal` may start from: the mark's end while
// the file is the same one and no shorter, else 0 (everything is pushed).
std::uint64_t ResumeOffset(const std::string& journal, const JournalMark& mark);

struct PlantPushResult {
    bool journalOpened = false;
    std::string journalError;  // why the journal could not be read
    bool reached = false;      // connected, and the table is there
    std::string error;         // why not every record was stored; never holds the password
    int records = 0;           // records read from the start offset on
    int stored = 0;            // records the database took now
    int alreadyThere = 0;      // records it held already
    int refused = 0;           // records it refused as data (each named in a note)
    // Byte offset in the journal: every record before it is in the database.
    std::uint64_t confirmedEnd = 0;
    JournalMark mark;  // the file read, with confirmedEnd

    int waiting() const { return records - stored - alreadyThere; }
    bool complete() const { return journalOpened && journalError.empty() && error.empty() && waiting() == 0; }
};

// Stores every record of `journal` from byte `from` on (the start of a line)
// that the database lacks, one transaction per batch, making the table when
// it is missing. A record without an id is stored under the name-based id of
// its bytes. `onNote` gets the journal's skipped lines and refused records.
// When the database cannot be reached the journal is still read, to count
// the records that wait.
PlantPushResult PushJournalToPlant(const std::string& uri, const std::string& journal, std::uint64_t from,
                                   const std::function<void(const std::string&)>& onNote);

struct PlantRecordFilter {
    std::string since;  // as the journal's --since; the caller still applies it exactly
    int model = 0;      // 0: any
    std::string bench;  // empty: any
};

// Calls `onRecord` with the stored id and the record (JSON text) of every
// stored record the filter may keep, streaming. A database without the table
// holds no records. False and `error` when it cannot be reached or refuses.
bool ReadPlantRecords(const std::string& uri, const PlantRecordFilter& filter,
                      const std::function<void(const std::string& id, const std::string& json)>& onRecord,
                      std::string* error);

}  // namespace korvalix
