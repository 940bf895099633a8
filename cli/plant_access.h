#pragma once
// What journal push and fleet share about the plant database: --db checked
// without ever echoing it (it may hold a password), --db-timeout, and the
// database's notices as the tool's own note lines.

#include "cli/command_line.h"
#include "records/plant_db.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace korvalix::cli {

inline PlantAccess PlantAccessOf(const CommandLine& line)
{
    const std::string uri = line.value(line.opt().db);
    if (PlantDatabaseName(uri).empty())
        line.usage("--db is neither a libpq connection string (host=... dbname=...) nor a URI (postgresql://...).");
    PlantAccess access;
    if (line.isSet(line.opt().dbTimeout)) {
        const std::string text = line.value(line.opt().dbTimeout);
        int seconds = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error != std::errc() || end != text.data() + text.size() || seconds < 1 || seconds > 3600)
            line.usage("--db-timeout \"" + text + "\" is not a whole number of seconds from 1 to 3600.");
        access.timeoutSeconds = seconds;
    }
    access.onNotice = [](const std::string& notice) {
        std::fprintf(stderr, "korvalix-cli: note: %s\n", notice.c_str());
    };
    return access;
}

}  // namespace korvalix::cli
