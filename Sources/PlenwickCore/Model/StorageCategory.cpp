/*
 * Maps each storage category kind to its raw identifier, its localised name and its one-line
 * description, and localises the reason a category could not be measured. fromRaw converts a raw
 * identifier back to a kind through caseWithRawValue, and allCases lists the five kinds in the
 * order they are declared.
 */
#include "Model/StorageCategory.h"

#include "Support/CoreStrings.h"

namespace plenwick {

std::optional<QString> StorageCategory::blockedReason() const
{
    // With no stored reason this gives no value at all, not an empty string.
    if (!storedBlockedReason)
        return std::nullopt;
    // The stored English key is localised on every read, so the reason follows the current
    // interface language.
    return CoreStrings::localized(*storedBlockedReason);
}

QString StorageCategory::id() const
{
    return rawValue(kind);
}

// These strings are what id() returns for a category.
QString rawValue(StorageCategory::Kind kind)
{
    using Kind = StorageCategory::Kind;
    switch (kind) {
    case Kind::developer:
        return QStringLiteral("developer");
    case Kind::applications:
        return QStringLiteral("applications");
    case Kind::documents:
        return QStringLiteral("documents");
    case Kind::other:
        return QStringLiteral("other");
    case Kind::free:
        return QStringLiteral("free");
    }
    // This is reached only for a value outside the five declared kinds, and it gives an empty
    // string.
    return {};
}

template <>
std::optional<StorageCategory::Kind> fromRaw<StorageCategory::Kind>(const QString& raw)
{
    return caseWithRawValue<StorageCategory::Kind>(raw);
}

template <>
QList<StorageCategory::Kind> allCases<StorageCategory::Kind>()
{
    using Kind = StorageCategory::Kind;
    // This follows the enum's declaration order: developer, applications, documents, other, free.
    return {Kind::developer, Kind::applications, Kind::documents, Kind::other, Kind::free};
}

QString displayName(StorageCategory::Kind kind)
{
    using Kind = StorageCategory::Kind;
    switch (kind) {
    case Kind::developer:
        // Each English text is the lookup key for its translation, so changing the wording changes
        // which translation is found.
        return CoreStrings::localized(QStringLiteral("Developer data"));
    case Kind::applications:
        return CoreStrings::localized(QStringLiteral("Applications"));
    case Kind::documents:
        return CoreStrings::localized(QStringLiteral("Documents & downloads"));
    case Kind::other:
        return CoreStrings::localized(QStringLiteral("Everything else"));
    case Kind::free:
        return CoreStrings::localized(QStringLiteral("Free"));
    }
    return {};
}

QString detail(StorageCategory::Kind kind)
{
    using Kind = StorageCategory::Kind;
    switch (kind) {
    case Kind::developer:
        return CoreStrings::localized(QStringLiteral("Caches, builds, images and dependencies"));
    case Kind::applications:
        return CoreStrings::localized(QStringLiteral("Installed apps"));
    case Kind::documents:
        return CoreStrings::localized(QStringLiteral("Your documents, desktop and downloads"));
    case Kind::other:
        return CoreStrings::localized(QStringLiteral("System files and anything Plenwick does not measure"));
    case Kind::free:
        // This line is localised like the others on every call.
        return CoreStrings::localized(QStringLiteral("What macOS reports as available right now"));
    }
    return {};
}

} // namespace plenwick
