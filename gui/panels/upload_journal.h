#pragma once
// The upload button's record in the journal: the job at the press, the
// tables sent and the outcome, written before the outcome is shown.

#include "records/job_record.h"

#include <string>

namespace korvalix {

// The journal of this program: beside the program, or in the user's data folder.
std::string ProgramJournalPath();

// This program, the identified sensor and the link, for the records.
UploadContext ProgramUploadContext();

// The record of an upload pressed now, from the job as it stands (its file's
// hash taken when it was loaded); `tablesComputed` false for a press refused before the panel
// was taken in. Taken at the press: the panels stay live while the upload
// waits for the sensor.
JournalRecord UploadRecordAtPress(bool tablesComputed);

// Before the first table frame: the STARTED record of the upload, with the
// whole job, which `record` (the outcome to come) then names. False, with an
// "ATTENTION!" popup saying why, when the journal cannot be written: nothing
// may be sent then, no upload goes unrecorded. `lockKey`: the upload lock
// held, named with this process so that a reader can tell the upload runs.
bool JournalUploadStarted(JournalRecord& record, const std::string& lockKey = {});

// Completes the record with the outcome (the tables the sensor acknowledged
// and those whose frame went onto the line), appends it to the journal
// (synced) and remembers it as the last upload. Call before the outcome is
// shown. False when the record could not be stored, which a popup says.
bool JournalUpload(JournalRecord record, UploadResult result, const std::string& reason, int tablesWritten,
                   int tablesSent = 0);

}  // namespace korvalix
