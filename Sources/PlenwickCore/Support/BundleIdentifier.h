#pragma once
// Whether a file or folder name reads as an application's reverse-domain identifier: how the
// leftovers module tells an application's own folders from others, and how the safety guard
// holds a leftovers deletion to such a folder. Plain text, no file system; any thread.

#include <QString>

namespace plenwick {

// True for names shaped like an application's reverse-domain identifier
// ("com.vendor.tool", also with ".savedState", ".plist", ".binarycookies"), except Apple's.
bool looksLikeBundleIdentifier(const QString& name);

} // namespace plenwick
