#pragma once
// Breaks the volume of the home folder into five categories at the end of a scan: the developer
// data the scan found, applications and documents (measured here, beside the module scans),
// everything else, and free space. Documents are measured only with Full Disk Access. A small
// value holding the stateless sizer and the access probe; `measureNonDeveloper` blocks while the
// two measurements run as concurrent tasks, and any thread may call it.

#include <QList>
#include <QString>
#include <optional>

#include "Model/StorageCategory.h"
#include "Sizing/DirectorySizer.h"
#include "Support/TextMarker.h"
#include "Support/CancellationFlag.h"
#include "Model/DiskInfo.h"
#include "Platform/FullDiskAccess.h"

namespace plenwick {

class StorageSurvey {
public:
    struct NonDeveloperBytes {
        quint64 applications = 0;
        std::optional<quint64> documents; // none when documents were not measured
        bool operator==(const NonDeveloperBytes&) const = default;
    };

    // The reason the documents category carries when it was not measured.
    static inline const QString documentsBlockedReason = PLENWICK_TEXT("Needs Full Disk Access to measure");

    DirectorySizer sizer;
    FullDiskAccess fullDiskAccess;
    // The system-wide applications folder, measured before the home folder's "Applications".
    QString systemApplicationsFolder = QStringLiteral("/Applications");

    StorageSurvey() = default;

    // Applications ("/Applications" and the home folder's "Applications") and, with Full Disk
    // Access, documents ("Documents", "Desktop", "Downloads" of the home folder), in allocated
    // bytes, each list with a tracker of its own. Never fails; a stop returns partial sums.
    NonDeveloperBytes measureNonDeveloper(const QString& home, const CancellationTest& isCancelled = {}) const;

    // The five categories in their fixed order: developer, applications, documents, other, free.
    static QList<StorageCategory> compose(const DiskInfo& disk, quint64 developerBytes,
                                          const NonDeveloperBytes& nonDeveloper);

    // measureNonDeveloper followed by compose.
    QList<StorageCategory> survey(const DiskInfo& disk, quint64 developerBytes, const QString& home,
                                  const CancellationTest& isCancelled = {}) const;

private:
    quint64 measure(const QStringList& paths, const CancellationTest& isCancelled) const;
};

} // namespace plenwick
