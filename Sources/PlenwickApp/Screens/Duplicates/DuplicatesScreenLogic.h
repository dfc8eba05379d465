#pragma once
// What the duplicates screen decides without drawing anything: which copy of a group stays,
// which checkboxes may be ticked, which controls are enabled, what a new comparison resets, the
// texts of the summary line and the group headers, what the rescan command does here, and the
// guards of the move to the Trash. Pure functions over the screen's state, so the rules are
// tested with tables; the view only calls them.
// GUI thread (the texts are looked up in the interface language).

#include "Cleaning/Receipt.h"
#include "Discovery/DuplicateReport.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace plenwick::DuplicatesScreenLogic {

// The screen's own state; everything starts empty or false with a new screen.
struct State {
    std::optional<DuplicateReport> report;
    QHash<QString, QString> keepers; // group hash → the path the user keeps
    QSet<QString> selection;         // the copies ticked for the Trash
    bool busy = false;
    bool confirming = false;
    std::optional<QString> message;
    QHash<QString, QString> staying; // path → why the Trash move would always refuse it
};

// The user's choice for the group, else its first file.
QString keeper(const DuplicateGroup& group, const QHash<QString, QString>& keepers);
// A developer export that is not the keeper and that the move to the Trash would not always
// refuse (`staying`), while nothing runs.
bool isTickable(const DuplicateFile& file, const DuplicateGroup& group, const QHash<QString, QString>& keepers,
                bool busy, const QHash<QString, QString>& staying = {});
// The selected files in report order (group after group, file after file); empty without a report.
QList<DuplicateFile> selectedFiles(const std::optional<DuplicateReport>& report, const QSet<QString>& selection);

// "Choose folder…" and "Compare again".
bool canCompare(bool busy, bool canScan);
// The review button.
bool canReview(const State& state, bool canScan);
// A keep button.
bool canKeep(bool busy);

// The steps of scan(_:) before the work starts: false (nothing changed) while busy or when the
// application cannot scan; else busy, selection and keepers emptied, message cleared.
bool beginComparison(State& state, bool canScan);
// "Keep this copy": the file becomes the keeper and leaves the selection; the former keeper
// keeps its tick state (unticked).
void keep(State& state, const DuplicateGroup& group, const QString& path);
// A checkbox turned on or off; ignored for a file that cannot be ticked.
void setTicked(State& state, const DuplicateGroup& group, const DuplicateFile& file, bool on);

// "Groups: 3 · 1 skipped locations", with " · cancelled; partial results" after a cancelled one;
// the count in the figures of the numbers' locale ("Groups: 20,000").
QString summary(const DuplicateReport& report);
// "3 identical files · 1.2 MB each".
QString groupHeader(const DuplicateGroup& group);
// What a reader hears of the cards: the list's name, and how many groups it holds ("5,000
// groups"), for a list that shows readers only the cards near the view.
QString groupListName();
QString groupCount(qsizetype count);
// A card's name: its first copy's file name, then its header ("app.apk · 2 identical files ·
// 4.1 KB each"), so that cards of equal sizes read apart.
QString groupName(const DuplicateGroup& group);
// Where card `index` (from 0) stands among `count`: "group 4,001 of 5,000".
QString groupPlace(qsizetype index, qsizetype count);
// "Review selected copies (2)".
QString reviewTitle(int count);

// What the rescan command does on this screen.
enum class Refresh { nothing, compareAgain, choose };
Refresh refresh(const State& state, bool canScan);

// The guards of clean(), in order: the first refusal's sentence, or none when the move may
// start. `settingsProblem` (why the settings cannot be trusted, naming the file) is asked only
// when the first guard passes. The history is the move's own guard, on its thread.
std::optional<QString> cleanRefusal(const State& state, bool canScan,
                                    const std::function<std::optional<QString>()>& settingsProblem = {});

} // namespace plenwick::DuplicatesScreenLogic
