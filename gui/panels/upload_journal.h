#pragma once
// The upload button's record in the journal: what the panels held at the
// press, the tables sent and the outcome, written before the outcome is shown.

#include "analysis/curves.h"
#include "core/sensor_models.h"
#include "records/journal.h"

#include <string>

namespace korvalix {

// The journal of this program: beside the program, or in the user's data folder.
std::string ProgramJournalPath();

// The record of an upload pressed now: firmware, model, link, the source of
// the coefficients (with its SHA-256), degrees, coefficients and set point as
// the panels hold them, and the tables of the press (`tablesComputed` false
// for a press refused before they were computed). Taken at the press: the
// panels stay live while the upload waits for the sensor.
JournalRecord UploadRecordAtPress(const ChannelLayout& layout, const CfTables& cf, bool tablesComputed);

// Completes the record with the outcome, appends it to the journal (synced)
// and remembers it as the last upload. Call before the outcome is shown; a
// record that cannot be written is reported in a popup.
void JournalUpload(JournalRecord record, UploadResult result, const std::string& reason, int tablesWritten);

}  // namespace korvalix
