#pragma once
// The home folder of the running process, the one helper that builds home-relative locations,
// and the home display form ("~/…") of a path. Safe from any thread.

#include <QString>
#include <QStringList>

namespace plenwick::HomePath {

// The running user's home folder as the operating system reports it (HOME, else the password
// database), absolute, without a trailing "/".
QString processHome();

// `relative` under `home` ("Library/Caches" under "/home/al" is "/home/al/Library/Caches").
// Every home-relative location of the engine is built here, so a platform map has one place.
QString location(const QString& home, const QString& relative);

// "~" followed by the rest when `path` is `home` itself or continues with "/" after it;
// any other path unchanged. An empty or "/" home shortens nothing.
QString display(const QString& path, const QString& home);
inline QString display(const QString& path)
{
    return display(path, processHome());
}

// `path` with a leading "~" read as `home`, and empty and "." components, a trailing "/" and ".."
// resolved away by its text (no link is followed). An empty path stays empty.
QString standardized(const QString& path, const QString& home);

// A word joiner: no line breaks next to it, and it takes no room.
constexpr char16_t wordJoiner = u'\u2060';

// The longest name of a path that withPathsWhole() keeps whole: a longer one would set the
// narrowest the text can be laid out past what the smallest window gives it, and breaks at its
// hyphens.
constexpr qsizetype wholeNameAtMost = 40;
// `text` as a wrapped sentence lays it out: a path in it (a word holding a "/") breaks after a
// "/", never at a hyphen inside a name (up to wholeNameAtMost long), where one name would read as
// two ("changes-not-" / "saved.json"). A word joiner after each of its hyphens keeps them
// together. For the laying out alone: what a label holds and a reader hears stays `text`.
QString withPathsWhole(const QString& text);
// Where offset `laidOut` of withPathsWhole(text) stands in `text` (a joiner's place is the
// hyphen's end): what a selection made in the text as laid out holds of the text as written, so
// that what is copied is what was written.
qsizetype writtenOffset(const QString& text, qsizetype laidOut);

} // namespace plenwick::HomePath
