/*
 * Holds the tool's help and version text as raw string literals and hands them out as views. The
 * constants sit in an unnamed namespace, so callers reach them only through ProgramHelp,
 * ProgramVersion and CommandHelp. CommandHelp looks a command's page up by name in a fixed table
 * that pairs each command word with its text. It returns an empty view for a name the table lacks.
 * Every text lives in static storage for the whole run, so no returned view can dangle. The only
 * state is the version line, which is built on the first call.
 */
#include "cli/help_texts.h"
#include "core/version.h"

#include <array>
#include <string>
#include <utility>

namespace korvalix::cli {

namespace {

// Top-level page, printed for the bare tool or its --help. Raw literals let the texts hold quotes
// and backslashes as typed. The one sequence they must not contain is a closing parenthesis
// directly followed by a double quote, because that would end the literal early. Each literal
// begins right after the opening parenthesis and ends with a newline before the closing one. So
// each text starts at "Usage:" with no blank line, and a caller can print it without adding a line
// break. The command list and exit-status table here repeat the per-command pages and have to be
// edited together with them.
constexpr std::string_view kProgram = R"(Usage: korvalix-cli COMMAND [ARGUMENTS...] [OPTIONS]
Temperature compensation of colour sensors without a screen: fits the drift of
a temperature-run data file, computes the compensation-factor (CF) tables and
writes them into the sensor, with exactly the numbers and bytes of the Korvalix
GUI. Every command takes --help (with an example) and --json; with --json a
failure is a JSON document on standard output too.

Commands:
  fit DATAFILE --model CODE [--degrees D,...] [--weighting rows|even]
        table summary and each channel's coefficients a0..a4 with its RMS and
        maximum fit residual
  advise DATAFILE --model CODE [--weighting rows|even]
        which fit degree each channel's data support (cross-validation), and
        the degrees whose curve swings outside the measured range
  cf (DATAFILE | --equation FILE) --model CODE --setpoint (T | auto) [--csv]
        set-point values, the 100-entry CF table, residual drift and
        suspect CF entries of each channel
  equation DATAFILE --model CODE [--degrees D,...] -o FILE.equ
        the equation file the GUI saves after loading DATAFILE
  identify (--tcp HOST:PORT | --serial DEVICE [--baud RATE])
        the sensor's firmware string and the model it selects
  upload (DATAFILE | --equation FILE) --setpoint (T | auto) (--tcp ... | --serial ...)
        identify the sensor, compute its CF tables and write them into it
  batch FILES... --model CODE --setpoint (T | auto) --out DIR [--jobs N]
        equation file and CF table of many data files, and one summary CSV;
        --degrees advised fits each channel at its advised degree
  journal [--since DATE] [--firmware TEXT] [--csv | --json]
        the upload journal: every upload attempt, listed and filtered
  journal push --db URI [--db-timeout SECONDS] [--journal FILE]
        store the journal's records in the plant database (PostgreSQL)
  fleet (--db URI | JOURNAL...) [--since DATE] [--model CODE] [--bench NAME]
        every bench's uploads side by side: median and spread of the drift
        and set-point values per model and channel, and the odd sensors
  report (DATAFILE | --equation FILE) --model CODE --setpoint T -o FILE.pdf
        the compensation report (PDF, two A4 pages), without a display
  verify RUNFILE --model CODE --unit SERIAL [--limits FILE]
        a compensated unit's second temperature run: its drift as left,
        judged against the acceptance limits and recorded (exit 1: FAIL)

Options:
  -h, --help     show this help, or a command's help after the command
  -V, --version  show the version

Sensor models (--model CODE):
  100 LUMAVEX1, 200 LUMAVEX3, 300 LUMAVEX3 VOR, 400 LUMAVEX3 KEP VOR,
  500 LUMAVEX3 TZ, 520 LUMAVEX3 TZU, 540 LUMAVEX3 TZO, 600 LUMAVEX2,
  700 LUMAVEX3 RBX, 800 NAVIR, 900 OKA

Exit status:
  0   success
  64  bad command line: unknown option, missing or malformed argument
  65  bad data: a file that does not read, a model that does not fit;
      batch: one or more files failed (the others are done)
  66  an input file is missing or cannot be read
  69  no link to the sensor, or the sensor was not identified; journal
      push, fleet: the plant database cannot be reached or refuses, or
      keeps the command waiting longer than --db-timeout
  70  internal error
  73  an output file or folder cannot be written
  74  upload: every table was written, but the journal could not store the
      outcome record (a full disk); it lists the upload as interrupted
  75  upload: the sensor accepted no new table (a parameter request or the
      first table write failed); upload again
  76  upload: a table write failed after the sensor accepted at least one;
      it holds new and old tables, upload again
  77  upload: suspect CF entries and no --force; nothing was written

The commands that fit a data file take --weighting even: each temperature then
weighs the same in the fit however many rows it has (each row 1 / rows at its
temperature); rows, the default, is ordinary least squares.

Output files are written to a temporary file beside them and renamed, so a
file is either complete or untouched. Numbers are printed in the shortest form
that reads back as the same double. Errors go to standard error as one
sentence naming the file, row or option. An option that takes a value may be
given once.

Examples:
  korvalix-cli fit examples/model200_three_channels.dat --model 200

  korvalix-cli advise examples/model200_three_channels.dat --model 200

  korvalix-cli cf run.dat --model 200 --setpoint auto --csv -o cf.csv

  korvalix-cli upload run.dat --setpoint 35 --tcp 192.168.0.20:10001

  korvalix-cli batch runs/*.dat --model 200 --setpoint auto --out results

The man page's COMMANDS section holds every command's own --help.
)";

// Page for fit. Under even weighting, a temperature held for four rows gives each of those rows
// weight 1/4, and a temperature with a single row gives that row weight 1, so every temperature
// adds a total of 1 to the fit. Under rows, every row weighs 1. A single --degrees value stands
// for every channel: --degrees 3 fits all channels at degree 3, while 2,4,3 sets them one by one
// in channel order.
constexpr std::string_view kFit =
    R"(Usage: korvalix-cli fit DATAFILE --model CODE [--degrees D,...]
                        [--weighting rows|even] [--json]
Reads DATAFILE as the GUI does for the sensor model CODE and fits each
channel's drift polynomial over the temperature. Prints the table summary
(rows, temperature range, channels used) and, per channel, the coefficients
a0..a4 (constant first, the GUI's numbers bit for bit) with the RMS and the
largest absolute fit residual.

Options:
  --model CODE       sensor model (100, 200, ... 900; see korvalix-cli --help)
  --degrees D,...    fit degree 0..4 per channel in channel order; one value
                     applies to every channel (default 4)
  --weighting rows|even
                     rows (default): every row weighs the same (ordinary least
                     squares); even: every temperature weighs the same, each
                     row 1 / rows at its temperature, so a temperature where
                     the chamber dwelt does not outweigh the others
  --json             machine-readable output (schema in cli/README.md)

Exit status: 0 done, 64 bad command line, 65 bad data file, 66 missing file.

Example:
  korvalix-cli fit examples/model200_three_channels.dat --model 200 --degrees 3
)";

constexpr std::string_view kCf =
    R"(Usage: korvalix-cli cf (DATAFILE | --equation FILE) --model CODE --setpoint (T | auto)
                       [--degrees D,...] [--weighting rows|even]
                       [--csv] [-o FILE] [--json]
Computes each channel's TL curve, its set-point value and its CF table of 100
entries (1024 = 1.0) from the fit of DATAFILE or from the coefficients of an
equation file, as the GUI's Calculate CF does. Also reports, as the GUI's drift
table, the drift before and after compensation (peak-to-peak of the per-degree
mean signal over the measured degrees 0..79, in % of the set-point value) and
the suspect entries among 0..79.

Options:
  --equation FILE    take the coefficients from an equation file
  --model CODE       sensor model (decides the channels)
  --setpoint T|auto  set-point temperature 0..99, or auto: the temperature of
                     the next-to-last data row, as the GUI proposes it
  --degrees D,...    fit degrees, as for fit
  --weighting rows|even   the weighting of the fit, as for fit
  --csv              one CSV row per degree: degree,CH0,CH1,...
  -o, --output FILE  write to FILE (atomically) instead of standard output
  --json             machine-readable output (schema in cli/README.md)

Exit status: 0 done, 64 bad command line, 65 bad data or equation file,
66 missing file, 73 output not written.

Example:
  korvalix-cli cf run.dat --model 200 --setpoint 35 --csv -o run_cf.csv
)";

// Page for equation, the only page here whose usage makes -o mandatory. The text states that the
// result has the same bytes as the GUI's saved equation file and is written through a temporary
// file and a rename.
constexpr std::string_view kEquation =
    R"(Usage: korvalix-cli equation DATAFILE --model CODE [--degrees D,...] [--weighting rows|even]
                             -o FILE.equ [--json]
Writes the equation file the GUI saves after loading DATAFILE for model CODE:
the same bytes. The file is written to a temporary file and renamed.

Options:
  --model CODE       sensor model
  --degrees D,...    fit degrees, as for fit
  --weighting rows|even   the weighting of the fit, as for fit
  -o, --output FILE  the equation file to write
  --json             report the written file as JSON

Exit status: 0 done, 64 bad command line, 65 bad data file, 66 missing file,
73 output not written.

Example:
  korvalix-cli equation run.dat --model 200 -o run.equ
)";

// Page for identify. The reply time is bounded to 0.1..60 seconds with a default of 3. The baud
// rate is limited to the five listed values, with 115200 as the default. Exit 69 covers no link,
// no answer and an unknown firmware string alike, so a script cannot tell these apart by status
// alone.
constexpr std::string_view kIdentify =
    R"(Usage: korvalix-cli identify (--tcp HOST:PORT | --serial DEVICE [--baud RATE]) [--reply-time SECONDS] [--json]
Opens the link, asks the sensor for its firmware string and prints it with the
model it selects (code and name), as the GUI's connection test does.

Options:
  --tcp HOST:PORT    TCP/IP link
  --serial DEVICE    RS-232 link: a device path (/dev/ttyS0, /dev/ttyUSB0,
                     /dev/ttyACM0, /dev/pts/N) or a COM number as the GUI maps
                     it (COM1 = /dev/ttyS0, COM100 = /dev/ttyUSB0,
                     COM200 = /dev/ttyACM0, COM300 = /dev/pts/0)
  --baud RATE        9600, 19200, 38400, 57600 or 115200 (default 115200)
  --reply-time SECONDS   the time the sensor has for each reply, 0.1..60
                     (default 3, as the GUI)
  --json             machine-readable output (schema in cli/README.md)

Exit status: 0 identified, 64 bad command line, 69 no link, no answer, or a
firmware string that names no known model.

Example:
  korvalix-cli identify --tcp 127.0.0.1:10001
)";

// Page for upload, which carries the refusal rules and the journal contract. Some tables are never
// sent, with or without --force: a non-finite TL or set-point value, a set-point value outside
// 1..65535 (16 unsigned bits, so 65536 is refused), or a table of zeros. Suspect entries among
// degrees 0..79 block the upload only until --force is given. For signal exits the status is 128
// plus the signal number: SIGINT (2) gives 130, SIGHUP (1) gives 129 and SIGTERM (15) gives 143.
constexpr std::string_view kUpload =
    R"(Usage: korvalix-cli upload (DATAFILE | --equation FILE) --setpoint (T | auto)
                           (--tcp HOST:PORT | --serial DEVICE [--baud RATE])
                           [--model CODE] [--degrees D,...] [--weighting rows|even]
                           [--unit SERIAL] [--operator NAME] [--limits FILE]
                           [--force] [--accept-fail] [--json]
Identifies the sensor and takes its model (with --model, refuses a sensor of
another model), computes the CF tables as the GUI's Upload does and writes
them into the sensor with the same frames. Progress goes to standard error: a
bar on a terminal, otherwise one line per table. Tables that cannot be sent (a
TL or set-point value that is not finite, a set-point value outside 1..65535,
which the sensor's 16 bits cannot hold, an entry that would go out as a value
that is not finite, a table of zeros) are refused, --force or not. Tables
with suspect entries (among 0..79 degrees: a factor that is negative, wrapped
beyond 16 bits or 0, or one from a TL value at or below zero) are refused
unless --force is given.

Options:
  --equation FILE    take the coefficients from an equation file
  --setpoint T|auto  set-point temperature 0..99, or auto (needs DATAFILE)
  --tcp, --serial, --baud, --reply-time   the link, as for identify
  --model CODE       the model the sensor must be
  --degrees D,...    fit degrees, as for fit
  --weighting rows|even   the weighting of the fit, as for fit
  --force            upload tables with suspect entries as well (never a table
                     that cannot be sent)
  --json             machine-readable result (schema in cli/README.md)
  --journal FILE     the upload journal to append to (default: the GUI's,
                     ~/.local/share/korvalix/journal.jsonl once installed)
  --bench NAME       the bench named in the record (default: $KORVALIX_BENCH,
                     else BENCH of plant.ini beside the settings file, as the
                     GUI takes it, else the host name)
  --unit SERIAL      the unit's serial number (printable, at most 64
                     characters), recorded as unit_serial; required when
                     plant.ini says REQUIRE SERIAL = 1 under [QUALITY]
  --operator NAME    who runs the upload (default: the login name)
  --limits FILE      the acceptance limits (default: limits.ini beside the
                     settings file; none there: the verdict is NO LIMITS)
  --accept-fail      upload a unit whose verdict against the limits is FAIL
                     (the record keeps the verdict)

Every attempt past the command line (refused, failed or done) appends one
record to the upload journal before the outcome is printed (korvalix-cli
journal lists them). An INTERRUPTED or FAILURE record counts the tables sent
(tables_sent: their frame went onto the line) and those the sensor
acknowledged (tables_acknowledged); a table sent but not acknowledged may be
in the sensor.

Exit status:
  0   every table written
  64  bad command line
  65  bad data or equation file, the sensor is not of model --model, or a
      CF table that cannot be sent (--force or not); nothing written
  66  missing file
  69  no link, or the sensor was not identified; nothing written
  73  the journal cannot be written; nothing written
  74  every table written, but the outcome record could not be stored (a full
      disk): the journal lists the upload as interrupted; a failed upload
      keeps its own status and says so too
  75  the sensor accepted no new table, or another upload to the same sensor
      holds it (named on standard error); upload again
  76  a table write failed after the sensor accepted at least one; upload again
  77  suspect CF entries and no --force, or a verdict FAIL against the
      acceptance limits and no --accept-fail; nothing written
  128+N  ended by signal N (SIGTERM, SIGINT, SIGHUP); the journal records
      INTERRUPTED with the tables written

Example:
  korvalix-cli upload run.dat --setpoint auto --serial /dev/ttyUSB0
)";

// Page for batch. A failing file does not stop the run. It is named on standard error and skipped,
// and it turns the final status into 65 while the other files still get their outputs. Each input
// NAME.dat yields NAME.equ and NAME_cf.csv in DIR, and the run writes one summary.csv. --unit
// pairs with files by position, so the third --unit names the unit of the third file. Here
// --degrees also takes the word advised, which the fit page does not list.
constexpr std::string_view kBatch = R"(Usage: korvalix-cli batch FILES... --model CODE --setpoint (T | auto) --out DIR
                          [--degrees (D,... | advised)] [--weighting rows|even]
                          [--jobs N] [--unit SERIAL ...] [--json]
Fits every data file and computes its CF tables, several files at a time.
Writes into DIR, per file NAME.dat, NAME.equ (the GUI's equation file) and
NAME_cf.csv (as cf --csv), and one summary.csv over all files (file, status,
rows, temperature range, set point, each channel's coefficients, set-point
value and residuals, rows outside the CF table, each channel's drift before and
after and suspect CF entries, warnings, error, then the weighting and each
channel's degree used, advised degree and whether the degree used swings
outside the measured range, as advise tells them, and the unit serial
number). A file that fails is reported with its reason ("failed: FILE:
reason" on standard error) and skipped; the others are completed. No output replaces an input file.

Options:
  --model CODE       sensor model of every file
  --setpoint T|auto  set-point temperature 0..99, or auto per file
  --out DIR          output folder (created when missing)
  --degrees D,...    fit degrees, as for fit; advised: each channel of each
                     file at the degree advise recommends for it
  --weighting rows|even   the weighting of the fit, as for fit
  --jobs N           files worked on at once (default: one per core)
  --unit SERIAL      the unit a file is of: once per file, in the order of the
                     files (the summary's unit_serial column)
  --json             per-file results as JSON (schema in cli/README.md)

Exit status: 0 every file done, 64 bad command line, 65 one or more files
failed, 73 DIR, the summary or a file's outputs cannot be written.

Example:
  korvalix-cli batch line3/*.dat --model 200 --setpoint auto --out results --jobs 2
)";

// Page for journal. Each cut-short line gets a note on standard error, up to 20 notes; after that,
// lines are only counted in one closing line. A journal with 25 such lines therefore shows 20
// notes and "5 more lines were skipped". A STARTED record with no outcome is listed as RUNNING or
// INTERRUPTED, depending on whether its writer still holds the sensor's upload lock. A missing
// default journal gives an empty list and status 0, unlike a missing file named with --journal,
// which gives 66.
constexpr std::string_view kJournal =
    R"(Usage: korvalix-cli journal [--since DATE] [--firmware TEXT] [--csv | --json] [--journal FILE]
Lists the upload journal: one record per upload attempt of the GUI or of
korvalix-cli upload, oldest first, with time (UTC), outcome, tables written,
firmware string, model, link, the file the coefficients came from (and its
SHA-256) and the set point. A line whose writing was cut short (a crash
during an upload) is skipped with a note on standard error; after 20 such
notes, the rest are counted ("N more lines were skipped").

A STARTED record (written before an upload's first table frame) that no
outcome record names is listed as RUNNING while the program that wrote it
still holds the sensor's upload lock, and as INTERRUPTED (no outcome
recorded) once that program has ended without one (killed, power lost).

Options:
  --since DATE       records at or after DATE: 2026-03-09 or 2026-03-09T14:30
                     (UTC); a day the calendar lacks, or a year outside 0001
                     to 9999, is refused
  --firmware TEXT    records whose firmware string contains TEXT (any case)
  --csv              one CSV row per record: line,time,program,firmware,model,
                     model_name,link,source,file,sha256,setpoint_temperature,
                     outcome,reason,tables_written,tables_total
  --json             the records as written, in one document (schema in
                     cli/README.md); "unfinished" names the STARTED records
                     listed as RUNNING or INTERRUPTED
  --journal FILE     the journal to read (default: the GUI's,
                     ~/.local/share/korvalix/journal.jsonl once installed)

Exit status: 0 listed (also when no upload was recorded yet and the default
journal is not there: an empty list), 64 bad command line, 66 the journal named
with --journal is not there or cannot be read.

Example:
  korvalix-cli journal --since 2026-03-01 --firmware LUMAVEX3 --csv > march.csv

korvalix-cli journal push --db URI stores the records in the plant database
(see korvalix-cli journal push --help).
)";

// Page for journal push, stored under the key "journal push" with a single space. Pushing is
// described as repeatable without duplicates: records already in the database are skipped, and
// records without an id get one derived from their bytes. The journal is left as it is and serves
// as the queue. The side file FILE.plant-mark records how far the database is known to hold it.
// --db-timeout runs from 1 to 3600 seconds, default 15, after which the push ends with 69.
constexpr std::string_view kJournalPush =
    R"(Usage: korvalix-cli journal push --db URI [--db-timeout SECONDS] [--journal FILE]
Stores every record of the upload journal that the plant database lacks in
its table upload_records (made when missing), one transaction per batch of
records. A record is stored once: a second push stores nothing. Records
written before records had ids are stored under an id derived from their
bytes, so they too are stored once. The journal stays as it is: it is the
queue, and a push that cannot reach the database loses nothing.

Standard error says how many records were stored, how many were there
already and how many the database lacks. While the database cannot be asked,
only records no earlier push stored count as not stored: each push leaves a
mark beside the journal (FILE.plant-mark) saying how far the database holds
it. The connection text is never printed: messages name host, port, database
and user only, and the database's warnings come as the tool's own note lines.

Options:
  --db URI           the plant database: a libpq connection string
                     ("host=db1 dbname=plant user=bench") or URI
                     ("postgresql://bench@db1/plant"); a password is better
                     kept in ~/.pgpass than on the command line
  --db-timeout SECONDS
                     the longest wait for the connection, a lock another
                     session holds on the table, or a statement: 1 to 3600
                     (default 15); then the push gives up with status 69
  --journal FILE     the journal to push (default: journal.jsonl beside the
                     settings file)

Exit status: 0 every record is stored, 64 bad command line, 66 no journal
there, 69 the database cannot be reached, refuses, or keeps the push waiting
longer than --db-timeout (the records stay in the journal; push again later).

Example:
  korvalix-cli journal push --db "host=db1 dbname=plant user=bench"
)";

// Page for fleet, which states its statistics with their constants. An upload is named when robust
// z = |value - median| / (1.4826 × MAD) exceeds 3.5. For a median of 2.0, a MAD of 0.1 and a value
// of 2.6, z = 0.6 / 0.14826 ≈ 4.05, so that upload is named. The MAD is floored at the figure's
// resolution, so identical values (MAD 0) divide by 1.4826 × 0.01 instead of zero. Cpk with limit
// 1.0, mean 0.4 and sigma 0.1 is 2.0. In this raw literal, \x1B is four plain characters and
// prints as written.
constexpr std::string_view kFleet =
    R"(Usage: korvalix-cli fleet (--db URI [--db-timeout SECONDS] | JOURNAL...)
                          [--since DATE] [--model CODE] [--bench NAME]
                          [--unit SERIAL] [--json | --csv] [-o FILE.pdf]
The successful uploads of every bench side by side, from the plant database
or from journal files (of several benches: a record given twice is taken
once, by its id). Only upload records count: a verification run is no upload.
Uploads are compared per sensor model and set-point temperature, never across
set points. Per group: the uploads, the sensors (firmware string and data
file), the interrupted uploads and those running now (each counted apart);
per channel the median and the MAD (median absolute deviation) of the drift
before and after compensation and of the set-point value; every upload far
off the others: robust z = |value - median| / (1.4826 x MAD) above 3.5, the
MAD taken as at least the figure's resolution (0.01 percentage points of
drift, 1 count of set-point value); the pass rate (PASS of PASS and FAIL) per
bench and per day from the uploads' verdicts, NO LIMITS and records without
a verdict counted apart; Cpk of drift after against the DRIFT AFTER MAX the
verdicts carry, (limit - mean) / (3 sigma); and an individuals chart of drift
after over time (sigma = average moving range / 1.128) with the uploads
beyond 3 sigma (rule 1) and the eighth or later in a row on one side of the
centre (rule 4) named.

With --unit SERIAL: the unit's history instead, every record of that serial
(uploads, refused ones too, and verifications), oldest first.

Options:
  --db URI           read the plant database (as for journal push)
  --db-timeout SECONDS
                     the longest wait for the connection, a lock another
                     session holds on the table, or the next row: 1 to 3600
                     (default 15)
  --since DATE       records at or after DATE: 2026-03-09 or 2026-03-09T14:30
                     (UTC), years 0001 to 9999
  --model CODE       only this sensor model
  --bench NAME       only this bench
  --unit SERIAL      the history of this unit serial number (not with -o)
  --json             machine-readable (schema in cli/README.md)
  --csv              one CSV row per outlier: model,setpoint_temperature,id,
                     time,bench,firmware,channel,figure,value,median,z; with
                     --unit one row per record: time,kind,id,bench,operator,
                     model,setpoint_temperature,outcome,verdict,
                     drift_after_max,upload
  -o, --output FILE  also write a PDF: per model and set point a page with
                     the values drawn and every outlier listed (continued on
                     further pages), and a page with the pass rates, Cpk and
                     the control chart of drift after per channel

Bench names, file names, times and firmware strings are printed with their
control characters escaped (\x1B), in the text and the CSV alike.

Exit status: 0 done, 64 bad command line (also a --since outside the years
0001 to 9999, refused before any record is read, or a --unit that is no
serial number), 66 a journal file is missing, 69 the database cannot be
reached, refuses, or keeps the query waiting longer than --db-timeout, 73
the PDF cannot be written.

Examples:
  korvalix-cli fleet --db "host=db1 dbname=plant user=quality" --since 2026-03-01 -o fleet.pdf

  korvalix-cli fleet bench1/journal.jsonl bench2/journal.jsonl --model 200 --json

  korvalix-cli fleet bench1/journal.jsonl bench2/journal.jsonl --unit SN-0042
)";

// Page for report, the only page with two usage forms. The first builds the report from a data or
// equation file plus job options. The second builds it from a journal record, via --record ID,
// with only -o, --journal and --limits beside it. The limits come from --limits, else from
// limits.ini beside the settings file; with neither, the verdict is NO LIMITS. Under --record, a
// file whose SHA-256 no longer matches the record is refused with 65.
constexpr std::string_view kReport =
    R"(Usage: korvalix-cli report (DATAFILE | --equation FILE) --model CODE --setpoint (T | auto)
                           -o FILE.pdf [--degrees D,...] [--weighting rows|even]
                           [--unit SERIAL] [--operator NAME] [--bench NAME]
                           [--limits FILE] [--firmware TEXT] [--journal FILE] [--json]
       korvalix-cli report --record ID -o FILE.pdf [--journal FILE] [--limits FILE]
Writes the compensation report as a PDF/A-1b (two A4 pages), drawn by the same
code as the GUI's Save report. Page 1 is the unit's certificate: serial
number, model, firmware string, bench, operator, date and time, the file and
its SHA-256, set point, degrees and weighting, the model's acceptance limits,
each channel's drift before (as found) and after (as left) to 3 significant
digits, the verdict PASS, FAIL or NO LIMITS in large letters and a line to
sign; then the measured data with the fits, the TL curves and the CF tables
as vector graphs. Page 2: coefficients, set point, the CF entries the sensor
receives. Needs no display.

The verdict is that an upload of this job would record, against the limits
of its model (--limits FILE, else limits.ini beside the settings file; none:
NO LIMITS). The firmware string and the last upload come from the newest
journal record of the same job, unless --firmware gives the string; that
record's id is in the PDF's title.

With --record ID the report is that of the journal record ID, made again from
the file it names with its model, set point, degrees and weighting, and
naming its unit, bench, operator and sensor; a file whose bytes no longer
match the record's SHA-256 is refused with the reason (65).

Options:
  --equation FILE    take the coefficients from an equation file
  --model CODE       sensor model
  --setpoint T|auto  set-point temperature 0..99, or auto (needs DATAFILE)
  -o, --output FILE  the PDF to write (atomically)
  --degrees D,...    fit degrees, as for fit
  --weighting rows|even   the weighting of the fit, as for fit
  --unit SERIAL      the unit's serial number (printable, up to 64 characters)
  --operator NAME    who checks it (default: the login name)
  --bench NAME       the bench (default as for upload)
  --limits FILE      the acceptance limits (default: limits.ini beside the settings)
  --firmware TEXT    the firmware string for the header
  --record ID        the report of that journal record
  --journal FILE     the journal to look the last upload (or the record) up in
  --json             what went into the report, as JSON (schema in cli/README.md)

Exit status: 0 written, 64 bad command line, 65 bad data or equation file or
limits, 66 missing file, 73 output not written.

Example:
  korvalix-cli report run.dat --model 200 --setpoint 35 --unit SN-00417 -o run_report.pdf
)";

// Page for advise. The advised degree is the lowest one whose cv rms is within 1.05 × the lowest
// cv rms. Take cv rms values of 0.50, 0.20, 0.104, 0.100 and 0.11 at degrees 0..4: the lowest is
// 0.100, the threshold is 0.105, and degree 2 is advised although degree 3 scored best.
// Cross-validation leaves out whole temperature groups, not single rows. A degree gets no figure
// when the remaining rows hold fewer than degree + 1 distinct temperatures; degree 4, for example,
// needs five.
constexpr std::string_view kAdvise =
    R"(Usage: korvalix-cli advise DATAFILE --model CODE [--weighting rows|even]
                           [--json]
Says which fit degree the data of each channel support, before a degree is
chosen. Rows with the same temperature form a group. For each degree 0..4:

  cv rms   leave-one-out cross-validation: each group in turn is left out,
           the degree is fitted to the other rows and predicts the rows left
           out; the root of the mean squared prediction error over all rows.
           none when the other rows of some group hold fewer distinct
           temperatures than the degree + 1.
  advised  the lowest degree whose cv rms is at most 1.05 x the lowest one.
  swings   (degrees 2..4) the curve fitted to all rows differs, at some whole
           degree of 0..79 outside the measured range, from the straight line
           fitted to all rows by more than the spread of the curve's values
           at the whole degrees inside the range (at least 1 % of their
           mean): the sensor would receive factors nothing measured supports.

Also prints the coverage: how many of the degrees 0..79 the sensor receives
factors for lie outside the measured range.

Options:
  --model CODE       sensor model (decides the columns)
  --weighting rows|even   the weighting of every fit, as for fit
  --json             machine-readable output (schema in cli/README.md)

Exit status: 0 done, 64 bad command line, 65 bad data file, 66 missing file.

Example:
  korvalix-cli advise run.dat --model 200 --weighting even
)";

// Page for verify, whose FAIL exits with 1 rather than a status of 64 or above; PASS and NO LIMITS
// both give 0. The set point defaults to that of the unit's latest upload in the journal, falling
// back to auto. The appended record is of kind "verification" with outcome VERIFIED, which the
// fleet page excludes from its upload counts.
constexpr std::string_view kVerify =
    R"(Usage: korvalix-cli verify RUNFILE --model CODE --unit SERIAL [--setpoint (T | auto)]
                           [--limits FILE] [--degrees D,...] [--json]
After compensation a unit is put through a second temperature run: verify
measures its drift as left (per channel the peak-to-peak of the per-degree
mean signal over the measured range, in percent of the value at the set
point: the figure an upload records as drift after), judges it against the
drift-after limit of the model, and appends a journal record of kind
"verification" (outcome VERIFIED) naming the unit's latest successful upload
in the journal. Nothing is sent to a sensor.

Options:
  --model CODE       the unit's sensor model
  --unit SERIAL      the unit's serial number (as recorded by its upload)
  --setpoint T|auto  the set point of the figure (default: that of the unit's
                     latest upload, else auto)
  --limits FILE      the acceptance limits (default: limits.ini beside the
                     settings file)
  --degrees D,...    fit degrees for the value at the set point, as for fit
  --journal FILE     the journal to read the upload from and append to
  --bench NAME, --operator NAME   as for upload
  --json             machine-readable result (schema in cli/README.md)

Exit status:
  0   PASS, or NO LIMITS (measured, not judged: no limits for the model)
  1   FAIL: a channel's drift is above its limit, or cannot be told
  64  bad command line
  65  bad run file, or a limits file with a limit that is no number
  66  missing run file or limits file
  73  the journal cannot be written

Example:
  korvalix-cli verify verification_good.dat --model 200 --unit SN-0042 --limits limits.ini
)";

// Name-to-page table searched by CommandHelp. The size 12 must match the entries. One entry too
// many fails to compile; one too few leaves a trailing pair of empty views, which a lookup of an
// empty name would hit and return as empty text, the same as not found. Names are matched exactly
// and case-sensitively, so "journal push" is found only when the caller passes both words joined
// by one space. Each name appears once, so entry order does not change a result. The top-level
// page is not in this table.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kCommands{{
    {"fit", kFit},
    {"cf", kCf},
    {"equation", kEquation},
    {"identify", kIdentify},
    {"upload", kUpload},
    {"batch", kBatch},
    {"journal", kJournal},
    {"journal push", kJournalPush},
    {"fleet", kFleet},
    {"report", kReport},
    {"advise", kAdvise},
    {"verify", kVerify},
}};

}  // namespace

// Returns the top-level page. The view points at a static constant, so it stays valid for the
// whole run and may be stored.
std::string_view ProgramHelp()
{
    return kProgram;
}

// Returns one line: the program name, a space, the version text from core/version.h and a newline.
// It ends in a line break like the help texts, so it prints the same way.
std::string_view ProgramVersion()
{
    // A function-local static is built once, on the first call, and that initialization is
    // thread-safe since C++11. Being static also keeps the returned view valid after the function
    // returns, which a local std::string would not.
    static const std::string text = std::string("korvalix-cli ") + kVersion + "\n";
    return text;
}

// Returns one command's page, or an empty view when the table lacks the name, so a caller detects
// an unknown command with empty().
std::string_view CommandHelp(std::string_view command)
{
    // Linear scan of the table; the first entry whose name equals the argument wins, and since
    // names are unique there is at most one.
    for (const auto& [name, text] : kCommands)
        if (name == command)
            return text;
    // A default-constructed view has size 0 and a null data pointer, so it must not be passed
    // where a null-terminated C string is expected.
    return {};
}

}  // namespace korvalix::cli
