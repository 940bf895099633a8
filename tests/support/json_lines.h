#pragma once
// The records of a JSON Lines file (the upload journal): one object per line
// that is not empty; none when the file cannot be read.

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace korvalix::test {

inline std::vector<QJsonObject> JsonLines(const QString& path)
{
    std::vector<QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty())
            out.push_back(QJsonDocument::fromJson(line).object());
    return out;
}

}  // namespace korvalix::test
