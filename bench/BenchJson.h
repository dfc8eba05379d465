#pragma once
// The one way the benchmark and picture programs print what they measured or drew: one compact
// JSON object a line on standard output, flushed at once so a reader sees each line as it comes.

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace plenwick::bench {

inline void printJsonLine(const QJsonObject& object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

} // namespace plenwick::bench
