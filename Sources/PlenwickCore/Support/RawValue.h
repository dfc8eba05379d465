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

template <typename E> std::optional<E> fromRaw(const QString& raw);
template <typename E> QList<E> allCases();

} // namespace plenwick
