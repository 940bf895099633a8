#pragma once
// The bench's journal into the plant database, in the background: when
// plant.ini beside the settings file names a database, every journal record
// is followed by a push on a worker thread (the panels never wait for it).
// While records wait (the database cannot be reached), the menu bar's note
// says how many; the next record or File > Push journal now tries again.

#include "gui/panels/places.h"
#include "records/journal.h"

namespace korvalix {

// After a journal record is written, the journal is pushed when plant.ini
// beside the settings file names a database. (The record's bench comes from
// UploadBenchName, session/upload_records.h.)
void AfterJournalRecord(const Places& places);

// True while a push runs on the worker thread (tests wait for it).
bool PlantPushRunning();

}  // namespace korvalix
