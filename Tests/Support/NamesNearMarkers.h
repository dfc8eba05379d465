#pragma once
// Entry names that sit near the rules that make a folder a project: ".git" is a whole name (a
// bare clone "dotfiles.git" is no project), a kind's marker that begins with "." is an ending
// ("main.tf", "x.xcodeproj"), any other marker a whole name ("Package.swift"). Every road that
// tells projects by a folder's entries is held to the same answer for each: discovery and its
// measurement, the duplicate finder's walk and its roots, which copies stay, the move to the
// Trash.

#include "Projects/Project.h"
#include "Support/TestKit.h"

#include <QList>
#include <QString>

#include <string>

namespace plenwick::testkit {

struct NameNearMarkers {
    const char* name;
    bool folder;              // made as a folder (a bare clone, a workspace), else as a file
    bool project;             // whether it makes the folder holding it a project
    QList<ProjectKind> kinds; // what a project holding only it is
};

inline const QList<NameNearMarkers>& namesNearMarkers()
{
    static const QList<NameNearMarkers> names{
        {".git", true, true, {}},
        {".git", false, true, {}}, // a worktree's or a submodule's ".git" file
        {"x.git", true, false, {}},
        {".gitignore", false, false, {}},
        {".github", true, false, {}},
        {"a.csproj", false, false, {}},
        {".csproj", false, false, {}},
        {"main.tf", false, true, {ProjectKind::terraform}},
        {"tf", false, false, {}},
        {"Package.swift", false, true, {ProjectKind::swift}},
        {"x.xcodeproj", true, true, {ProjectKind::xcode}},
    };
    return names;
}

// What a trace of one row says.
inline std::string describe(const NameNearMarkers& near)
{
    return std::string(near.name) + (near.folder ? " (a folder)" : " (a file)");
}

// Makes the entry inside `folder` (relative to the home folder; empty for the home folder
// itself); returns its absolute path.
inline QString makeNear(const TempHome& home, const QString& folder, const NameNearMarkers& near)
{
    const QString name = QLatin1String(near.name);
    const QString relative = folder.isEmpty() ? name : folder + u'/' + name;
    return near.folder ? home.dir(relative) : home.write(relative, "");
}

} // namespace plenwick::testkit
