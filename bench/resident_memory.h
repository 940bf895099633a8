#pragma once
// Resident memory of this process, for the benchmarks that print it.

#include <cstdio>

#include <unistd.h>

namespace korvalix::bench {

// Resident set size in megabytes (10^6 bytes); 0 when /proc cannot tell.
inline double ResidentMegabytes()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0.0;
    long size = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return read == 2 ? static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6 : 0.0;
}

}  // namespace korvalix::bench
