#pragma once
// One row of Docker's own disk-usage report ("docker system df --format json"), the reader of
// that report's output and the parser of Docker's decimal size texts ("1.234GB"). Docker is the
// only one who knows what inside its storage is reclaimable, so its figures are taken as printed.
// Plain values and pure functions: safe from any thread. The Docker module runs the tool; the
// cleaner reads what a prune reclaimed with parseBytes.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Classification.h"
#include "Model/Regeneration.h"

namespace plenwick {

struct DockerUsage {
    // Docker's own prune command for one kind of its data, with the texts of the offer. The
    // texts are English lookup keys, localised when the finding is read.
    struct Spec {
        QString key;
        QString title;
        Classification classification = Classification::review;
        QString whatItIs;
        QString whatHappensNext;
        QString whySuggested;
        std::optional<Regeneration> regeneratedBy;
        QString executable;
        QStringList arguments;
        bool operator==(const Spec&) const = default;
    };

    // Docker's name of the row, exactly as printed ("Build Cache", "Images", "Containers",
    // "Local Volumes").
    QString type;
    qint64 totalCount = 0;
    qint64 active = 0;
    quint64 reclaimableBytes = 0;

    // The prune offer for this row's type (exact, case-sensitive), or nothing for a type Docker
    // has no safe prune command for.
    std::optional<Spec> cleanupSpec() const;

    // The row type whose offer runs `arguments` ("Build Cache" for "builder prune -af"); empty
    // for any other arguments.
    static QString rowPrunedBy(const QStringList& arguments);

    // The rows of the tool's standard output, in output order. Only lines that mention "Type"
    // are read; a line that is not one JSON object with the four keys is skipped, so output with
    // nothing usable gives an empty list.
    static QList<DockerUsage> parseReport(const QString& output);

    // A size text such as "1.2GB" or "512KB (45%)" in bytes (decimal units). Answers 0 for
    // anything that is not such a size, including negative, non-finite and out-of-range numbers.
    // Independent of the user's locale.
    static quint64 parseBytes(const QString& text);

    bool operator==(const DockerUsage&) const = default;
};

} // namespace plenwick
