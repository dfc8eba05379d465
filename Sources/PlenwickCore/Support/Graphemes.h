#pragma once
// A text split into the characters a reader sees (extended grapheme clusters of Unicode text
// segmentation): "é" written as "e" and a combining accent is one character. Used wherever a
// name's length or its characters are judged. Pure functions, safe from any thread.

#include <QString>
#include <QStringList>

namespace plenwick::Graphemes {

// The characters of `text`, in order; empty for an empty text.
QStringList split(const QString& text);

} // namespace plenwick::Graphemes
