#pragma once
// Shortest round-trip numbers, shared with the journal (records/number_text.h).

#include "records/number_text.h"

namespace korvalix::cli {

using korvalix::AppendNumber;
using korvalix::NumberText;

}  // namespace korvalix::cli
