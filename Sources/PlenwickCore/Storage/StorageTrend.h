#pragma once
// The free-space history: one sample per calendar day for the last 90 days, taken from the disk
// figures of each published scan, kept in the user-defaults store as one JSON array, and the
// forecast of how many days remain until free space falls to a threshold. Holds the shared
// store; the application model records and clears on the main thread (the read-modify-write
// takes no lock: it has that one writer).

#include <QDateTime>
#include <QList>
#include <memory>
#include <optional>

#include "Platform/DefaultsStore.h"
#include "Support/CalendarClock.h"
#include "Model/DiskInfo.h"

namespace plenwick {

struct StorageSample {
    QDateTime date;
    quint64 freeBytes = 0;
    quint64 totalBytes = 0;
    bool operator==(const StorageSample&) const = default;
};

class StorageTrend {
public:
    static inline const QString storageKey = QStringLiteral("plenwick.storageSamples");
    // How long a sample is kept: 90 days, in seconds.
    static constexpr qint64 windowSeconds = 7'776'000;

    // `clock` tells which samples are in the future or past the window (tests pass their own).
    explicit StorageTrend(std::shared_ptr<DefaultsStore> defaults, CalendarClock clock = {});

    std::shared_ptr<DefaultsStore> defaults;
    QString key = storageKey;

    // The usable samples (not in the future, younger than 90 days, free within total), oldest
    // first. Unreadable stored data reads as none.
    QList<StorageSample> samples() const;
    // Adds the disk's figures at `when`, replacing a sample of the same local calendar day and
    // dropping the whole history when the disk's total size changed.
    void record(const DiskInfo& disk, const QDateTime& when) const;
    // Drops every sample; false when the store did not take it (errno says why).
    bool clear() const;

    // Days until the free space reaches `threshold` at the rate between the first and the last
    // sample; none from fewer than three samples, less than a week, mixed totals, free space
    // that did not fall, or free space already at or below the threshold.
    static std::optional<double> daysUntilLowSpace(const QList<StorageSample>& samples, quint64 threshold);

private:
    CalendarClock m_clock;
};

} // namespace plenwick
