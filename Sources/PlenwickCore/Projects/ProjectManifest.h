#pragma once
// Reads the name a project declares in its own manifest (package.json, composer.json,
// Cargo.toml, pyproject.toml, pubspec.yaml, Package.swift), so a project keeps its identity
// across folder renames. Stateless; any thread may call it. Hostile files (FIFOs, devices,
// links, huge or non-UTF-8 files) simply yield no name.

#include <QString>
#include <QStringList>
#include <optional>

namespace plenwick {

namespace ProjectManifest {

// The manifests' file names, in the order they are tried.
const QStringList& fileNames();

// A manifest larger than this many bytes is not read.
constexpr qint64 sizeLimit = 64000;

// The first name the manifests among `entries` (exact, case-sensitive file names directly
// inside `folder`) declare, tried in a fixed order; none when no manifest yields one.
std::optional<QString> declaredName(const QString& folder, const QStringList& entries);

// The text of `folder`/`fileName` when it is a regular file (not a link) of at most `limit`
// bytes holding valid UTF-8; none otherwise. Never blocks on a FIFO or device.
std::optional<QString> read(const QString& folder, const QString& fileName, qint64 limit = sizeLimit);

// A raw manifest value with spaces, a trailing comment, quotes and commas removed and a
// scoped package's "@scope/" dropped; none when nothing is left.
std::optional<QString> clean(const QString& raw);

std::optional<QString> fromJSON(const QString& folder, const QString& fileName);
std::optional<QString> fromTOML(const QString& folder, const QString& fileName);
std::optional<QString> fromYAML(const QString& folder, const QString& fileName);
std::optional<QString> fromSwiftPackage(const QString& folder);

} // namespace ProjectManifest

} // namespace plenwick
