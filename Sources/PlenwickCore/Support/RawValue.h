#pragma once
// Enumerations with raw values (their stored text forms): every such enumeration provides
//   QString rawValue(E)                      — the stored text, spelled exactly
//   template <> std::optional<E> fromRaw<E>  — the value of a stored text, none for any other
//   template <> QList<E> allCases<E>()       — every case in declaration order
// Raw values are file formats: never change one.

#include <QList>
#include <QString>
#include <optional>

namespace plenwick {

template <typename E>
std::optional<E> fromRaw(const QString& raw);
template <typename E>
QList<E> allCases();

// The case whose raw value is exactly `raw`, found among allCases<E>(): the body of most
// fromRaw<E> specialisations.
template <typename E>
std::optional<E> caseWithRawValue(const QString& raw)
{
    for (const E value : allCases<E>()) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

} // namespace plenwick
