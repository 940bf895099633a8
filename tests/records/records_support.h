/*
 * ReadAll and WriteAll wrap QFile and fail silently: a file that won't open reads as an empty
 * string and takes no bytes, so a test can't tell a missing file from an empty one. SampleRecord
 * builds a fresh JournalRecord by value on each call, so a test may change its copy without
 * touching another test's.
 */
#pragma once
// Small helpers of the records tests: whole files, a filled record.

#include "records/journal.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <string>

namespace korvalix::test {

inline std::string ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

inline void WriteAll(const QString& path, const std::string& bytes)
{
    QFile f(path);
    // WriteOnly truncates an existing file, so the file ends up holding exactly the given bytes.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes.data(), qint64(bytes.size()));
}

// A three-channel record with awkward numbers: coefficients that need all 17
// digits, a not-finite one, tables with 0 and 65535.
inline JournalRecord SampleRecord()
{
    JournalRecord r;
    r.time = "2026-03-09T10:15:42.123Z";
    r.program = "korvalix 5.9.0";
    r.firmware = "LUMAVEX3 V1.07";
    r.model = 200;
    r.link = "127.0.0.1:10001";
    r.source = "data_file";
    r.dataFile = {"/bench/run \"7\".dat", "ab12"};
    r.channels = 3;
    r.degrees = FitDegrees{4, 3, 2, 4, 4, 4};
    r.coefficients[0] = {2043.6634781234567, -0.1, 1e-300, -2.5e-7, 1.0 / 3.0};
    r.coefficients[1] = {1000, 0, 0, 0, 0};
    r.coefficients[2] = {0.30000000000000004, 0, 0, 0, 5e-324};
    r.tablesComputed = true;
    r.setPointTemperature = 35;
    r.setPointValues = {2040, 1000, 7, 0, 0, 0};
    // Each value is i * 661 + k, so the largest, at k = 2 and i = 99, is 65441 and still fits 16
    // bits without wrapping.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 100; ++i)
            r.cf[k][i] = static_cast<std::uint16_t>(i * 661 + k);
    // These two overwrite channel 0's first entries with the 16-bit extremes.
    r.cf[0][0] = 0;
    r.cf[0][1] = 65535;
    r.cfEntries = 80;
    r.result = UploadResult::Failure;
    r.reason = "a table write failed: no valid reply within 3 s";
    r.tablesWritten = 1;
    r.tablesTotal = 3;
    return r;
}

}  // namespace korvalix::test
