#pragma once
// How the interface spells a text: by its English key, `text(key)`, with its placeholders filled
// when given arguments, `text(key, {args})`, and in the form a number takes when given one,
// `text(key, count, {args})`. That is the interface's own wording, looked up in the application
// catalogues in the interface language fixed at start (see InterfaceStrings).
//
// `engineText` is the same for the words the interface shows as the engine names them (a
// classification, a route, a notification, a verdict): the engine's catalogues first, then the
// application's, in the language override, which follows the language setting at once. The two
// stay apart because they differ after the language is changed and until the next start, and
// where both catalogues hold the same key.
//
// A key kept now and looked up later is written PLENWICK_TEXT("…"), so that the catalogue check
// finds it. Any thread may call.

#include "InterfaceStrings.h"
#include "Support/CoreStrings.h"
#include "Support/TextMarker.h"

namespace plenwick {

inline QString text(const QString& key)
{
    return InterfaceStrings::localized(key);
}

inline QString text(const QString& key, const QList<FormatArg>& args)
{
    return CoreStrings::format(InterfaceStrings::localized(key), args);
}

inline QString text(const QString& key, qint64 count, const QList<FormatArg>& args)
{
    return CoreStrings::format(InterfaceStrings::counted(key, count), args);
}

inline QString engineText(const QString& key)
{
    return CoreStrings::localized(key);
}

inline QString engineText(const QString& key, const QList<FormatArg>& args)
{
    return CoreStrings::localized(key, args);
}

inline QString engineText(const QString& key, qint64 count, const QList<FormatArg>& args)
{
    return CoreStrings::format(CoreStrings::counted(key, count), args);
}

} // namespace plenwick
