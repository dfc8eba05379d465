/*
 * Stores the free-space history as one compact JSON array under `key` in the defaults store.
 * `samples()` decodes the whole array, filters it against one reading of the clock and sorts it
 * oldest first. `record()` rebuilds the array from `samples()` plus the new figures, so each call
 * is a full read-modify-write. `daysUntilLowSpace()` depends only on its arguments and projects
 * the straight-line drop between the oldest and newest sample.
 */
#include "Storage/StorageTrend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "Support/CalendarDays.h"

namespace plenwick {

namespace {

// Stored dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr qint64 kReferenceDateMs = 978'307'200'000LL;
// Far enough from now in either direction to be outside any window, near enough for QDateTime.
constexpr double kFarMs = 8.0e15;

// Accepts only JSON numbers that `toInteger` can turn into a non-negative whole number. A
// fractional value such as 12.5 gets the -1 default and reads as absent, and so does -3.
std::optional<quint64> byteCount(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const qint64 whole = value.toInteger(-1);
    if (whole < 0)
        return std::nullopt;
    return quint64(whole);
}

std::optional<StorageSample> decode(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue date = object.value(QStringLiteral("date"));
    const auto free = byteCount(object.value(QStringLiteral("freeBytes")));
    const auto total = byteCount(object.value(QStringLiteral("totalBytes")));
    if (!date.isDouble() || !std::isfinite(date.toDouble()) || !free || !total)
        return std::nullopt;
    // A date beyond what the clock can hold is still a moment in the far future or the far past:
    // kept there (some 250,000 years out) so that it reads as a future or too old sample, rather
    // than wrapping into a date that looks like today.
    const double ms = std::clamp(date.toDouble() * 1000.0 + double(kReferenceDateMs), -kFarMs, kFarMs);
    // Rounds to the nearest millisecond. A stored 86400.0004 becomes the reference moment plus
    // 86,400,000 ms.
    return StorageSample{QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), QTimeZone::utc()), *free, *total};
}

QJsonObject encode(const StorageSample& sample)
{
    const double seconds = double(sample.date.toMSecsSinceEpoch() - kReferenceDateMs) / 1000.0;
    return QJsonObject{{QStringLiteral("date"), seconds},
                       {QStringLiteral("freeBytes"), qint64(sample.freeBytes)},
                       {QStringLiteral("totalBytes"), qint64(sample.totalBytes)}};
}

void sortByDate(QList<StorageSample>& samples)
{
    std::stable_sort(samples.begin(), samples.end(),
                     [](const StorageSample& a, const StorageSample& b) { return a.date < b.date; });
}

} // namespace

StorageTrend::StorageTrend(std::shared_ptr<DefaultsStore> defaults, CalendarClock clock)
    : defaults(std::move(defaults)), m_clock(std::move(clock))
{
}

QList<StorageSample> StorageTrend::samples() const
{
    const auto data = defaults->data(key);
    if (!data)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    if (!document.isArray())
        return {};
    QList<StorageSample> decoded;
    for (const QJsonValue& value : document.array()) {
        const auto sample = decode(value);
        if (!sample)
            return {}; // one malformed element makes the whole document unreadable
        decoded.append(*sample);
    }
    const QDateTime now = m_clock.now();
    QList<StorageSample> kept;
    for (const StorageSample& sample : decoded) {
        // The window's upper bound is exclusive, so a sample exactly 7,776,000 seconds old is
        // dropped. A sample whose free space exceeds its total is dropped too.
        if (sample.date <= now && sample.date.secsTo(now) < windowSeconds && sample.freeBytes <= sample.totalBytes)
            kept.append(sample);
    }
    sortByDate(kept);
    return kept;
}

void StorageTrend::record(const DiskInfo& disk, const QDateTime& when) const
{
    QList<StorageSample> next;
    for (const StorageSample& sample : samples()) {
        // A changed total size drops every older sample, so the history restarts with only the new
        // figures.
        if (sample.totalBytes != disk.totalBytes)
            continue;
        if (sample.date.msecsTo(when) >= windowSeconds * 1000)
            continue;
        // Any sample on the same local calendar day as `when` is removed, so the new figures
        // replace that day's earlier ones.
        if (CalendarDays::isSameDay(sample.date, when))
            continue;
        next.append(sample);
    }
    // The new sample is stored in UTC and appended unsorted; `samples()` sorts on read.
    next.append(StorageSample{when.toUTC(), disk.freeBytes, disk.totalBytes});
    QJsonArray array;
    for (const StorageSample& sample : next)
        array.append(encode(sample));
    defaults->setData(key, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool StorageTrend::clear() const
{
    return defaults->remove(key);
}

std::optional<double> StorageTrend::daysUntilLowSpace(const QList<StorageSample>& samples, quint64 threshold)
{
    QList<StorageSample> sorted = samples;
    sortByDate(sorted);
    if (sorted.size() < 3)
        return std::nullopt;
    const StorageSample& first = sorted.first();
    const StorageSample& last = sorted.last();
    for (const StorageSample& sample : sorted) {
        if (sample.totalBytes != first.totalBytes)
            return std::nullopt;
    }
    const double span = double(first.date.msecsTo(last.date)) / 1000.0;
    // 604,800 seconds is one week.
    if (span < 604'800.0)
        return std::nullopt;
    if (first.freeBytes <= last.freeBytes)
        return std::nullopt;
    if (last.freeBytes <= threshold)
        return std::nullopt;
    const double drop = double(first.freeBytes - last.freeBytes);
    const double margin = double(last.freeBytes - threshold);
    // Worked example: free space falls from 100 GB to 93 GB over 7 days, a rate of 1 GB a day.
    // With a 10 GB threshold the margin is 83 GB, which gives 83 days.
    const double rate = drop / (span / 86'400.0);
    return margin / rate;
}

} // namespace plenwick
