#pragma once

#include <QString>

namespace plenwick {

// Why an automatic clean that was on removed nothing.
struct AutomaticCleanHeldBack {
    enum class Cause {
        history,  // the history could not be read, or could not have kept the receipt
        settings, // the settings cannot be trusted to say what is protected
        room,     // the history's volume has no room for the receipt
        busy,     // someone else kept the settings' or the history's lock for the whole wait
        // The history belongs to another account (HistoryStore::OwnerError).
        historyOfAnother,
    };
    Cause cause = Cause::history;
    // The history file's path (for historyOfAnother, that of the file another account owns),
    // the settings' problem (a sentence naming their file), or the path of the file someone
    // else keeps locked.
    QString detail;
    // What the application says of it where it knows more than the cause and the file (the
    // changes not saved to the settings someone else keeps locked); empty: the cause's sentence.
    QString sentence = QString();
    bool operator==(const AutomaticCleanHeldBack&) const = default;
};

} // namespace plenwick
