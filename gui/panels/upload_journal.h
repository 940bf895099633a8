#pragma once
// Where this program's upload records go and what they say of the program,
// the sensor, the link and the bench (the records themselves are written by
// the upload run, session/upload_run.h).

#include "gui/panels/link_controller.h"
#include "gui/panels/places.h"
#include "records/job_record.h"

#include <string>

namespace korvalix {

// The journal of this program: beside the program, or in the user's data folder.
std::string ProgramJournalPath(const Places& places);

// This program, the identified sensor, the link and the bench (UploadBenchName), for the records.
UploadContext ProgramUploadContext(const Places& places, const LinkController& linkControl);

}  // namespace korvalix
