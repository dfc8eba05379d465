#pragma once
// Settings files of every shape a hand edit or a damaged disk leaves, with what a strict reading
// makes of them: what the guard protects, which modules stay switched off, whether removals may
// run and the sentence that says why not. The preferences', the scheduler's and the model's tests
// run the same table, so that no road reads a shape otherwise. Each file holds automatic clean
// on beside the shape; the fixture home holds a pip cache (Python) and an npm cache (Node), the
// pip cache protected or switched off by the shape. Header-only; nothing here touches the disk.

#include "Model/ModuleID.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace plenwick::testkit {

struct SettingsShape {
    const char* name;
    // The file's bytes.
    QByteArray contents;
    // What the guard protects, as stored ("~/.cache/pip").
    QSet<QString> protects;
    QSet<ModuleID> disabled;
    // The problem, with "%1" for the file; none: the settings can be trusted and removals run.
    std::optional<const char*> problem;
    // A damaged file: nothing in it is read, automatic clean included.
    bool unreadable = false;
    // What a clean of every safe finding the scan offers leaves: the pip cache, the npm cache.
    bool pipStays = true;
    bool npmStays = true;
    // Resuming clean-ups mends nothing here: an entry that names no module stays as it stands,
    // and so does the problem.
    bool resumeKeeps = false;
};

inline QList<SettingsShape> settingsShapes()
{
    const QSet<QString> pip{QStringLiteral("~/.cache/pip")};
    const QSet<ModuleID> python{ModuleID::python};
    const auto file = [](const char* rest) { return QByteArray("{\"plenwick.autoClean\": true, ") + rest + "}"; };
    return {
        {"no protected paths", file("\"plenwick.onboarded\": true"), {}, {}, std::nullopt, false, false, false},
        {"a list of paths",
         file("\"plenwick.protectedPaths\": [\"~/.cache/pip\"]"),
         pip,
         {},
         std::nullopt,
         false,
         true,
         false},
        {"a byte-order mark first",
         "\xEF\xBB\xBF" + file("\"plenwick.protectedPaths\": [\"~/.cache/pip\"]"),
         pip,
         {},
         std::nullopt,
         false,
         true,
         false},
        {"the key twice, the path in the first list",
         file("\"plenwick.protectedPaths\": [\"~/.cache/pip\"], \"plenwick.protectedPaths\": []"),
         pip,
         {},
         "The setting plenwick.protectedPaths is given more than once in %1, so Plenwick removes nothing until you "
         "have "
         "checked it and resumed clean-ups."},
        {"the key twice, the path in the last list",
         file("\"plenwick.protectedPaths\": [], \"plenwick.protectedPaths\": [\"~/.cache/pip\"]"),
         pip,
         {},
         "The setting plenwick.protectedPaths is given more than once in %1, so Plenwick removes nothing until you "
         "have "
         "checked it and resumed clean-ups."},
        {"a nested list",
         file("\"plenwick.protectedPaths\": [[\"~/.cache/pip\"]]"),
         pip,
         {},
         "The setting plenwick.protectedPaths in %1 holds an entry that is not text, [\"~/.cache/pip\"], so Plenwick "
         "removes nothing until you have checked it and resumed clean-ups."},
        {"an object entry",
         file("\"plenwick.protectedPaths\": [{\"path\": \"~/.cache/pip\"}]"),
         pip,
         {},
         "The setting plenwick.protectedPaths in %1 holds an entry that is not text, {\"path\":\"~/.cache/pip\"}, so "
         "Plenwick removes nothing until you have checked it and resumed clean-ups."},
        {"a number beside a path",
         file("\"plenwick.protectedPaths\": [\"~/.cache/pip\", 1]"),
         pip,
         {},
         "The setting plenwick.protectedPaths in %1 holds an entry that is not text, 1, so Plenwick removes nothing "
         "until you have checked it and resumed clean-ups."},
        {"null beside a path",
         file("\"plenwick.protectedPaths\": [\"~/.cache/pip\", null]"),
         pip,
         {},
         "The setting plenwick.protectedPaths in %1 holds an entry that is not text, null, so Plenwick removes nothing "
         "until you have checked it and resumed clean-ups."},
        {"a text for the list",
         file("\"plenwick.protectedPaths\": \"~/.cache/pip\""),
         pip,
         {},
         "The setting plenwick.protectedPaths in %1 is not a list, so Plenwick removes nothing until you have checked "
         "it and resumed clean-ups."},
        {"a number for the list",
         file("\"plenwick.protectedPaths\": 3"),
         {},
         {},
         "The setting plenwick.protectedPaths in %1 is not a list, so Plenwick removes nothing until you have checked "
         "it and resumed clean-ups."},
        {"cut short",
         "{\"plenwick.autoClean\": true, \"plenwick.protectedPaths\": [\"~/.cache/pip\"",
         {},
         {},
         "Plenwick's settings file %1 is damaged, so it removes nothing. The next change of a setting keeps it aside "
         "and starts a new one.",
         true},
        // Entries that can match no name: a NUL (anywhere), an unpaired surrogate, bytes written
        // as the codec never writes them. They read as the name they come nearest to, the NUL
        // and the surrogate left out; a byte that is not UTF-8, written as the codec writes it,
        // is a sound entry.
        {"a NUL after the path",
         file("\"plenwick.protectedPaths\": [\"~/.cache/pip\\u0000\"]"),
         pip,
         {},
         "The setting plenwick.protectedPaths in %1 holds an entry that can match no name on the disk, "
         "\"~/.cache/pip\\u0000\", so Plenwick removes nothing until you have checked it and resumed clean-ups."},
        {"a NUL inside the path",
         file("\"plenwick.protectedPaths\": [\"~/.cache/\\u0000pip\"]"),
         pip,
         {},
         "The setting plenwick.protectedPaths in %1 holds an entry that can match no name on the disk, "
         "\"~/.cache/\\u0000pip\", so Plenwick removes nothing until you have checked it and resumed clean-ups."},
        {"an unpaired surrogate beside the path",
         file("\"plenwick.protectedPaths\": [\"~/.cache/pip\", \"~/.cache/\\ud800\"]"),
         {QStringLiteral("~/.cache/pip"), QStringLiteral("~/.cache/")},
         {},
         "The setting plenwick.protectedPaths in %1 holds an entry that can match no name on the disk, "
         "\"~/.cache/\\ud800\", so Plenwick removes nothing until you have checked it and resumed clean-ups."},
        {"a lone low surrogate that is no byte",
         file("\"plenwick.protectedPaths\": [\"\\udc41\"]"),
         {},
         {},
         "The setting plenwick.protectedPaths in %1 holds an entry that can match no name on the disk, \"\\udc41\", "
         "so Plenwick removes nothing until you have checked it and resumed clean-ups."},
        {"an unpaired surrogate after the path",
         file("\"plenwick.protectedPaths\": [\"~/.cache/pip\\ud800\"]"),
         pip,
         {},
         "The setting plenwick.protectedPaths in %1 holds an entry that can match no name on the disk, "
         "\"~/.cache/pip\\ud800\", so Plenwick removes nothing until you have checked it and resumed clean-ups."},
        {"bytes that spell UTF-8, kept as bytes",
         file("\"plenwick.protectedPaths\": [\"~/.cache/pip\", \"~/caf\\udcc3\\udca9\"]"),
         {QStringLiteral("~/.cache/pip"), QStringLiteral("~/caf\u00E9")},
         {},
         "The setting plenwick.protectedPaths in %1 holds an entry that can match no name on the disk, "
         "\"~/caf\\udcc3\\udca9\", so Plenwick removes nothing until you have checked it and resumed clean-ups."},
        {"a byte that is not UTF-8, as the codec writes it",
         file("\"plenwick.protectedPaths\": [\"~/.cache/pip\", \"~/caf\\udce9\"]"),
         {QStringLiteral("~/.cache/pip"), QString(QStringLiteral("~/caf")).append(QChar(0xDCE9))},
         {},
         std::nullopt,
         false,
         true,
         false},
        {"Python switched off",
         file("\"plenwick.disabledModules\": [\"python\"]"),
         {},
         python,
         std::nullopt,
         false,
         true,
         false},
        {"Python switched off with a NUL",
         file("\"plenwick.disabledModules\": [\"python\\u0000\"]"),
         {},
         python,
         "The setting plenwick.disabledModules in %1 holds an entry that can match no name on the disk, "
         "\"python\\u0000\", so Plenwick removes nothing until you have checked it and resumed clean-ups."},
        {"Node switched off behind an unpaired surrogate",
         file("\"plenwick.disabledModules\": [\"\\ud800node\"]"),
         {},
         {ModuleID::node},
         "The setting plenwick.disabledModules in %1 holds an entry that can match no name on the disk, "
         "\"\\ud800node\", so Plenwick removes nothing until you have checked it and resumed clean-ups."},
        // A module named otherwise than the program names it switches nothing off by itself: the
        // list is damaged, and meanwhile the module its name means in any case stays off.
        {"Python switched off by its name",
         file("\"plenwick.disabledModules\": [\"Python\"]"),
         {},
         python,
         "The setting plenwick.disabledModules in %1 holds an entry that names no module, \"Python\", so Plenwick "
         "removes nothing until you have checked it and resumed clean-ups."},
        {"Python switched off with a space first",
         file("\"plenwick.disabledModules\": [\" python\"]"),
         {},
         python,
         "The setting plenwick.disabledModules in %1 holds an entry that names no module, \" python\", so "
         "Plenwick removes nothing until you have checked it and resumed clean-ups."},
        // An entry that names no module at all may still have been meant to keep one switched
        // off: resuming keeps it as it stands, and the user mends it in the file.
        {"a tool's name for a module",
         file("\"plenwick.disabledModules\": [\"go\", \"pip\"]"),
         {},
         {ModuleID::go},
         "The setting plenwick.disabledModules in %1 holds an entry that names no module, \"pip\", so Plenwick "
         "removes nothing until you correct that entry or take it out of the file.",
         false,
         true,
         true,
         true},
        {"Python switched off beside a number",
         file("\"plenwick.disabledModules\": [\"python\", 1]"),
         {},
         python,
         "The setting plenwick.disabledModules in %1 holds an entry that is not text, 1, so Plenwick removes nothing "
         "until you correct that entry or take it out of the file.",
         false,
         true,
         true,
         true},
        {"Python switched off beside null",
         file("\"plenwick.disabledModules\": [\"python\", null]"),
         {},
         python,
         "The setting plenwick.disabledModules in %1 holds an entry that is not text, null, so Plenwick removes "
         "nothing until you correct that entry or take it out of the file.",
         false,
         true,
         true,
         true},
        // Python written so that it looks like python and is not: each names no module, and the
        // sentence writes what a reader cannot tell apart as escapes.
        {"Python with a space of no width",
         file("\"plenwick.disabledModules\": [\"python\\u200b\"]"),
         {},
         {},
         "The setting plenwick.disabledModules in %1 holds an entry that names no module, \"python\\u200b\", so "
         "Plenwick removes nothing until you correct that entry or take it out of the file.",
         false,
         true,
         true,
         true},
        {"Python with a Greek omicron",
         file("\"plenwick.disabledModules\": [\"pyth\\u03bfn\"]"),
         {},
         {},
         "The setting plenwick.disabledModules in %1 holds an entry that names no module, \"pyth\\u03bfn\", so "
         "Plenwick removes nothing until you correct that entry or take it out of the file.",
         false,
         true,
         true,
         true},
        {"Python in fullwidth letters",
         file("\"plenwick.disabledModules\": "
              "[\"\xEF\xBD\x90\xEF\xBD\x99\xEF\xBD\x94\xEF\xBD\x88\xEF\xBD\x8F\xEF\xBD\x8E\"]"),
         {},
         {},
         "The setting plenwick.disabledModules in %1 holds an entry that names no module, "
         "\"\\uff50\\uff59\\uff54\\uff48\\uff4f\\uff4e\", so Plenwick removes nothing until you correct that "
         "entry or take it out of the file.",
         false,
         true,
         true,
         true},
        {"Python as a folder",
         file("\"plenwick.disabledModules\": [\"python/\"]"),
         {},
         {},
         "The setting plenwick.disabledModules in %1 holds an entry that names no module, \"python/\", so Plenwick "
         "removes nothing until you correct that entry or take it out of the file.",
         false,
         true,
         true,
         true},
        {"Python as a folder above",
         file("\"plenwick.disabledModules\": [\"../python\"]"),
         {},
         {},
         "The setting plenwick.disabledModules in %1 holds an entry that names no module, \"../python\", so "
         "Plenwick removes nothing until you correct that entry or take it out of the file.",
         false,
         true,
         true,
         true},
        {"an empty name",
         file("\"plenwick.disabledModules\": [\"\"]"),
         {},
         {},
         "The setting plenwick.disabledModules in %1 holds an entry that names no module, \"\", so Plenwick "
         "removes nothing until you correct that entry or take it out of the file.",
         false,
         true,
         true,
         true},
        {"Python as an object's key",
         file("\"plenwick.disabledModules\": [{\"python\": true}]"),
         {},
         {},
         "The setting plenwick.disabledModules in %1 holds an entry that is not text, {\"python\":true}, so "
         "Plenwick removes nothing until you correct that entry or take it out of the file.",
         false,
         true,
         true,
         true},
        {"Python switched off as a text",
         file("\"plenwick.disabledModules\": \"python\""),
         {},
         python,
         "The setting plenwick.disabledModules in %1 is not a list, so Plenwick removes nothing until you have "
         "checked it and resumed clean-ups."},
        {"the modules key twice, Python in the first",
         file("\"plenwick.disabledModules\": [\"python\"], \"plenwick.disabledModules\": []"),
         {},
         python,
         "The setting plenwick.disabledModules is given more than once in %1, so Plenwick removes nothing until you "
         "have checked it and resumed clean-ups."},
        {"the modules key twice, Python in the last",
         file("\"plenwick.disabledModules\": [], \"plenwick.disabledModules\": [\"python\"]"),
         {},
         python,
         "The setting plenwick.disabledModules is given more than once in %1, so Plenwick removes nothing until you "
         "have checked it and resumed clean-ups."},
    };
}

} // namespace plenwick::testkit
