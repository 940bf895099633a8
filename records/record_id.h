#pragma once
// Names that let a journal record travel: its own id (a UUID in text form) and
// the bench that wrote it.

#include <string>
#include <string_view>

namespace korvalix {

// A new random (version 4) UUID: "1b4e28ba-2fa1-41d2-883f-0016d3cca427".
std::string NewRecordId();

// True when `text` is a UUID in that form (lower or upper case hex).
bool IsRecordId(std::string_view text);

// The id a record is stored under: its `id` when that is a UUID, else a
// name-based (version 5) UUID of the line's bytes, so that a record written
// before records had ids gets the same id at every push. Lower case.
std::string EffectiveRecordId(std::string_view idMember, std::string_view lineBytes);

// A bench name as given: 1..64 characters, no control characters.
bool IsBenchName(std::string_view name);

// The bench a record names when the command line gives none, the same in both
// programs: $KORVALIX_BENCH, else `configured` (BENCH of plant.ini), else the
// host name. A value that is no bench name is passed over for the next one.
std::string DefaultBenchName(std::string_view configured = {});

}  // namespace korvalix
