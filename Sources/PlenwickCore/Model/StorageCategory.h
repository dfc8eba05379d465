#pragma once
// One of the five parts the volume of the home folder is broken into at the end of a scan:
// developer data, applications, documents, everything else and free space, with its size and,
// when it could not be measured, why. A plain value, used on any thread.

#include <QString>
#include <optional>

#include "Support/RawValue.h"

namespace plenwick {

struct StorageCategory {
    enum class Kind { developer, applications, documents, other, free };

    Kind kind = Kind::developer;
    quint64 bytes = 0;
    bool isMeasured = false;
    // English key of the reason the category was not measured.
    std::optional<QString> storedBlockedReason;

    StorageCategory() = default;
    StorageCategory(Kind kind, quint64 bytes, bool isMeasured,
                    const std::optional<QString>& blockedReason = std::nullopt)
        : kind(kind), bytes(bytes), isMeasured(isMeasured), storedBlockedReason(blockedReason)
    {
    }

    // The stored reason, localised; none when none is stored.
    std::optional<QString> blockedReason() const;
    // The kind's raw value.
    QString id() const;

    bool operator==(const StorageCategory&) const = default;
};

QString rawValue(StorageCategory::Kind kind);
template <>
std::optional<StorageCategory::Kind> fromRaw<StorageCategory::Kind>(const QString& raw);
template <>
QList<StorageCategory::Kind> allCases<StorageCategory::Kind>();
// "Developer data", "Applications", …, localised.
QString displayName(StorageCategory::Kind kind);
// One line saying what the category holds, localised.
QString detail(StorageCategory::Kind kind);

} // namespace plenwick
