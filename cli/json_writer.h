#pragma once
// The JSON writer is shared with the journal (records/json_writer.h).

#include "records/json_writer.h"

namespace korvalix::cli {

using korvalix::JsonWriter;

}  // namespace korvalix::cli
