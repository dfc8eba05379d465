#include "Modules/DockerUsage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <optional>

#include "Support/DecimalText.h"
#include "Support/TextMarker.h"

namespace plenwick {

namespace {

// Docker prints counts sometimes as JSON numbers and sometimes as strings of digits, depending
// on the client's version. Anything else (null, a fraction, an empty string) counts as 0, so a
// row is never lost over a count.
struct FlexibleInt {
    qint64 value = 0;

    static FlexibleInt decode(const QJsonValue& json)
    {
        if (json.isDouble()) {
            // toInteger answers its fallback for fractions and numbers outside 64 bits: two
            // different fallbacks agreeing means the number really is a 64-bit integer.
            const qint64 a = json.toInteger(0);
            const qint64 b = json.toInteger(1);
            return {a == b ? a : 0};
        }
        if (json.isString())
            return {DecimalText::integer(json.toString()).value_or(0)};
        return {};
    }
};

struct UnitSuffix {
    QLatin1StringView suffix;
    double multiplier;
};

// Tried in this order: every other suffix also ends in "B", so the bare byte comes last.
constexpr UnitSuffix kUnits[] = {
    {QLatin1StringView("TB"), 1e12}, {QLatin1StringView("GB"), 1e9}, {QLatin1StringView("MB"), 1e6},
    {QLatin1StringView("kB"), 1e3},  {QLatin1StringView("KB"), 1e3}, {QLatin1StringView("B"), 1},
};

// Each row type with its offer. Every argument list here is one of the safety guard's approved
// docker invocations: an offer with any other command would be refused when the user tries to
// clean it.
const QList<std::pair<QString, DockerUsage::Spec>>& offerTable()
{
    using Spec = DockerUsage::Spec;
    static const QList<std::pair<QString, Spec>> offers = [] {
        const QString docker = QStringLiteral("docker");
        const auto args = [](std::initializer_list<const char*> words) {
            QStringList list;
            for (const char* word : words)
                list.append(QString::fromLatin1(word));
            return list;
        };
        return QList<std::pair<QString, Spec>>{
            {QStringLiteral("Build Cache"),
             {QStringLiteral("buildCache"), PLENWICK_TEXT("Build cache"), Classification::safe,
              PLENWICK_TEXT("BuildKit's layer cache — intermediate layers kept so repeated builds are fast."),
              PLENWICK_TEXT("Your next build of each image is slower once, then back to normal."),
              PLENWICK_TEXT("Docker reports this as reclaimable build cache: intermediate layers, rebuilt from your "
                            "Dockerfiles."),
              Regeneration::command(QStringLiteral("docker build")), docker, args({"builder", "prune", "-af"})}},
            {QStringLiteral("Images"),
             {QStringLiteral("images"), PLENWICK_TEXT("Unused images"), Classification::review,
              PLENWICK_TEXT("Images no running or stopped container references. Some are tagged, which usually means "
                            "you pulled or built them on purpose."),
              PLENWICK_TEXT("Any image you need again is pulled or rebuilt. If it was built locally and never pushed "
                            "anywhere, it is gone for good."),
              PLENWICK_TEXT("Docker lists these images as referenced by no container, running or stopped. It cannot "
                            "tell whether you meant to keep one."),
              Regeneration::command(QStringLiteral("docker pull <image>")), docker,
              args({"image", "prune", "-a", "-f"})}},
            {QStringLiteral("Containers"),
             {QStringLiteral("containers"), PLENWICK_TEXT("Stopped containers"), Classification::review,
              PLENWICK_TEXT("Containers that have exited. Their writable layer stays on disk until removed."),
              PLENWICK_TEXT("Anything written inside a stopped container that is not on a volume is lost. Volumes are "
                            "untouched."),
              PLENWICK_TEXT("Docker lists these containers as exited. A running container is never included."),
              Regeneration::command(QStringLiteral("docker run")), docker, args({"container", "prune", "-f"})}},
            {QStringLiteral("Local Volumes"),
             {QStringLiteral("volumes"), PLENWICK_TEXT("Unused volumes"), Classification::review,
              PLENWICK_TEXT("Anonymous volumes no container currently uses. This is where database state normally "
                            "lives — a stopped Postgres container's data sits here."),
              PLENWICK_TEXT("The data in them is deleted permanently and cannot be rebuilt from a Dockerfile. Check "
                            "each one before agreeing."),
              PLENWICK_TEXT("Docker lists these volumes as used by no container. That is not the same as unwanted: a "
                            "stopped database's data looks exactly like this."),
              std::nullopt, docker, args({"volume", "prune", "-f"})}},
        };
    }();
    return offers;
}

} // namespace

std::optional<DockerUsage::Spec> DockerUsage::cleanupSpec() const
{
    for (const auto& [rowType, spec] : offerTable()) {
        if (rowType == type)
            return spec;
    }
    return std::nullopt;
}

QString DockerUsage::rowPrunedBy(const QStringList& arguments)
{
    for (const auto& [rowType, spec] : offerTable()) {
        if (spec.arguments == arguments)
            return rowType;
    }
    return QString();
}

QList<DockerUsage> DockerUsage::parseReport(const QString& output)
{
    QList<DockerUsage> rows;
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // Warnings and partial output share the stream with the rows; only rows name a type.
        if (!line.contains(QLatin1StringView("\"Type\"")))
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            continue;
        const QJsonObject object = document.object();
        const QJsonValue type = object.value(QLatin1StringView("Type"));
        const QJsonValue reclaimable = object.value(QLatin1StringView("Reclaimable"));
        if (!type.isString() || !reclaimable.isString() || !object.contains(QLatin1StringView("TotalCount"))
            || !object.contains(QLatin1StringView("Active")))
            continue;
        DockerUsage row;
        row.type = type.toString();
        row.totalCount = FlexibleInt::decode(object.value(QLatin1StringView("TotalCount"))).value;
        row.active = FlexibleInt::decode(object.value(QLatin1StringView("Active"))).value;
        row.reclaimableBytes = parseBytes(reclaimable.toString());
        rows.append(row);
    }
    return rows;
}

quint64 DockerUsage::parseBytes(const QString& text)
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return 0;
    const QString& word = words.first();
    for (const UnitSuffix& unit : kUnits) {
        if (!word.endsWith(unit.suffix))
            continue;
        const std::optional<double> number = DecimalText::number(word.chopped(unit.suffix.size()));
        if (!number)
            return 0;
        const double bytes = *number * unit.multiplier;
        // A size below zero or beyond 64 bits is not a size Docker could have meant: converting
        // it would wrap or be undefined, so it is read as no size at all.
        constexpr double kLimit = 18446744073709551616.0; // 2^64
        if (!std::isfinite(bytes) || bytes < 0 || bytes >= kLimit)
            return 0;
        return static_cast<quint64>(bytes);
    }
    return 0;
}

} // namespace plenwick
