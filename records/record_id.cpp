/*
 * Makes and checks the ids and bench names that journal records carry. A record whose id is a UUID
 * keeps it, in lower case. Any other record gets a version 5 UUID of its line bytes under a fixed
 * namespace, so the same bytes give the same id at every push.
 */
#include "records/record_id.h"

#include <QByteArray>
#include <QSysInfo>
#include <QUuid>

#include <cctype>
#include <cstdlib>

namespace korvalix {

namespace {

// The namespace of name-based record ids. Fixed for ever: changing it would
// give every old record a new id and store it twice.
const QUuid kRecordNamespace(QStringLiteral("3e88f417-1dd6-4923-8ff7-363586b59e90"));

std::string Text(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toStdString();
}

}  // namespace

std::string NewRecordId()
{
    return Text(QUuid::createUuid());
}

bool IsRecordId(std::string_view text)
{
    // Checks the 8-4-4-4-12 layout: exactly 36 characters, with dashes at offsets 8, 13, 18 and 23
    // and hex digits everywhere else.
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

std::string EffectiveRecordId(std::string_view idMember, std::string_view lineBytes)
{
    if (IsRecordId(idMember)) {
        std::string id(idMember);
        // Lower-cased so that upper-case and lower-case spellings of one UUID give the same stored
        // id.
        for (char& c : id)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return id;
    }
    // fromRawData wraps the bytes without copying them. They are only read during this call.
    return Text(
        QUuid::createUuidV5(kRecordNamespace, QByteArray::fromRawData(lineBytes.data(), qsizetype(lineBytes.size()))));
}

bool IsBenchName(std::string_view name)
{
    // The limit counts bytes, not characters, so a UTF-8 name of 64 bytes is the longest accepted.
    // Bytes of 0x80 and above pass the control-character test.
    if (name.empty() || name.size() > 64)
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

std::string DefaultBenchName(std::string_view configured)
{
    const char* given = std::getenv("KORVALIX_BENCH");
    if (given && IsBenchName(given))
        return given;
    if (IsBenchName(configured))
        return std::string(configured);
    const std::string host = QSysInfo::machineHostName().toStdString();
    // If even the host name fails the check, every record names this fixed bench.
    return IsBenchName(host) ? host : std::string("unnamed bench");
}

}  // namespace korvalix
