// The duplicates operation as the model owns it: a move to the Trash under way when the program
// quits still has its receipt recorded, the quit waits for it, and nothing is compared after;
// the sentence a move ends with.
#include "Operations/DuplicatesOperation.h"

#include "InterfaceStrings.h"
#include "Support/AppFixture.h"
#include "Support/CoreStrings.h"

#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>
#include <atomic>
#include <future>
#include <optional>
#include <unistd.h>

namespace plenwick {
namespace {

// The fixture supplies the model, home folder, environment and await used below.
class DuplicatesOperationTest : public testkit::AppFixture {};

// Only id and method are set; outcomeSentence counts entries by method.
ReceiptEntry entry(const QString& id, RemovalMethod method)
{
    ReceiptEntry e;
    e.itemID = id;
    e.method = method;
    return e;
}

TEST_F(DuplicatesOperationTest, AQuitWaitsForAMoveUnderWayAndRecordsItsReceipt)
{
    makeModel();
    // The gate keeps the trash worker blocked inside its move until the test opens it, so the quit
    // starts while the move is under way.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> moving = false;
    std::atomic<int> comparisons = 0;
    const QUuid moved = QUuid::createUuid();
    QList<Receipt> recorded;
    DuplicatesOperation::Services services;
    // Counts comparisons; none may start, before or during the quit.
    services.compare = [&](const QString& root, const QString&, const CancellationTest&) {
        ++comparisons;
        return DuplicateReport{root, {}, {}, false};
    };
    // Sets `moving` first so the test knows the worker is inside the move, then waits on the gate.
    services.trash = [&, opened, moved](const DuplicateReport&, const QSet<QString>&, const SafetyGuard&,
                                        const CancellationTest&) {
        moving = true;
        opened.wait();
        Receipt receipt;
        receipt.id = moved;
        return receipt;
    };
    // Returning true reports the receipt as saved.
    services.appendHistory = [&](const Receipt& receipt, HistoryStore::Reservation*) {
        recorded.append(receipt);
        return true;
    };
    DuplicatesOperation& operation = model->installDuplicates(services);
    operation.trash(DuplicateReport{home(), {}, {}, false}, {}, CancellationFlag::make());
    // Waits until the worker has entered trash before asking to quit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return moving.load(); }, 10000));

    const QFuture<void> quit = model->prepareForQuit();
    QCoreApplication::processEvents();
    // The quit cannot finish while the move blocks, and the model reports itself busy meanwhile.
    EXPECT_FALSE(quit.isFinished());
    EXPECT_TRUE(model->auxiliaryBusy());
    // Opening the gate lets trash return its receipt; the quit then records it exactly once and
    // finishes.
    gate.set_value();
    ASSERT_TRUE(await(quit));
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.first().id, moved);
    EXPECT_FALSE(operation.isRunning());
    EXPECT_FALSE(model->auxiliaryBusy());
    EXPECT_EQ(comparisons.load(), 0);
}

// A history another account owns is not the user's: no copy moves, the move says whose file
// stopped it and which, and nothing is appended to it.
TEST_F(DuplicatesOperationTest, AHistoryOfAnotherAccountMovesNothingAndSaysWhoseItIs)
{
    makeModel();
    const QByteArray theirs = "[]";
    // An existing history file, handed to another account at 495, which needs a privileged test
    // run.
    const QString file = environment->home.write(QStringLiteral(".local/share/Plenwick/history.json"), theirs);
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), testkit::kNobody, testkit::kNobody), 0);
    std::atomic<int> moves = 0;
    DuplicatesOperation::Services services;
    services.compare = [](const QString& root, const QString&, const CancellationTest&) {
        return DuplicateReport{root, {}, {}, false};
    };
    // Counts moves; a history owned by another account must stop any move.
    services.trash = [&](const DuplicateReport&, const QSet<QString>&, const SafetyGuard&, const CancellationTest&) {
        ++moves;
        return Receipt();
    };
    DuplicatesOperation& operation = model->installDuplicates(services);
    std::optional<QString> told;
    // Captures the sentence the operation reports once the trash attempt ends.
    QObject::connect(&operation, &DuplicatesOperation::trashRecorded,
                     [&](quint64, const QString& message) { told = message; });
    operation.trash(DuplicateReport{home(), {}, {}, false}, {}, CancellationFlag::make());
    // Waits for both the message and the end of the run, so the checks see the final state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.has_value() && !operation.isRunning(); }, 10000));
    EXPECT_EQ(told,
              std::optional<QString>(QStringLiteral(
                  "The history ~/.local/share/Plenwick/history.json belongs to another account, so Plenwick "
                  "does not read it as yours: it records nothing in it and removes nothing until the file is "
                  "yours or moved away.")));
    EXPECT_EQ(moves.load(), 0);
    // The file's bytes are unchanged: nothing was appended to the other account's history.
    EXPECT_EQ(testkit::readBytes(file), theirs);
}

TEST(DuplicatesOperationSentence, OutcomeSentenceCountsMovedAndProblems)
{
    Receipt receipt;
    receipt.entries = {entry(QStringLiteral("a"), RemovalMethod::trashed),
                       entry(QStringLiteral("b"), RemovalMethod::trashed),
                       entry(QStringLiteral("c"), RemovalMethod::refused)};
    // Two trashed and one refused give "2 copies … 1 refused or failed"; the flag picks "Recorded
    // in History" or "History could not be saved".
    EXPECT_EQ(DuplicatesOperation::outcomeSentence(receipt, true),
              QStringLiteral("2 copies moved to Trash; 1 refused or failed. Recorded in History."));
    EXPECT_EQ(DuplicatesOperation::outcomeSentence(receipt, false),
              QStringLiteral("2 copies moved to Trash; 1 refused or failed. History could not be saved."));
}

TEST(DuplicatesOperationSentence, TheOutcomeSentenceFollowsTheNumberOfCopiesInEachLanguage)
{
    // Loads the translation catalogues; the previous language is saved so it can be restored at
    // the end.
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    const std::optional<QString> previous = InterfaceStrings::language();
    struct Case {
        const char* language;
        int moved;
        const char* sentence;
    };
    // English uses "copies" for 0 and "copy" for 1, while German and Spanish switch on the count
    // as well.
    const Case cases[] = {
        {"en", 1, "1 copy moved to Trash; 0 refused or failed. Recorded in History."},
        {"en", 0, "0 copies moved to Trash; 0 refused or failed. Recorded in History."},
        {"de", 1, "1 Kopie in den Papierkorb gelegt; 0 abgelehnt oder fehlgeschlagen. Im Verlauf festgehalten."},
        {"de", 2, "2 Kopien in den Papierkorb gelegt; 0 abgelehnt oder fehlgeschlagen. Im Verlauf festgehalten."},
        {"es", 1, "1 copia movida a la Papelera; rechazos o fallos: 0. Registrado en el historial."},
        // French counts 0 like 1, and sets a no-break space before ";" and ":".
        {"fr", 0, "0 copie mise à la Corbeille\u00a0; refus ou échecs\u00a0: 0. Enregistré dans l’historique."},
        {"fr", 3, "3 copies mises à la Corbeille\u00a0; refus ou échecs\u00a0: 0. Enregistré dans l’historique."},
        {"pt-PT", 1, "1 cópia movida para o Lixo; recusas ou falhas: 0. Registado no Histórico."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.moved));
        InterfaceStrings::setLanguage(QString::fromLatin1(c.language));
        Receipt receipt;
        // Only trashed entries, so the refused-or-failed count is always 0.
        for (int i = 0; i < c.moved; ++i)
            receipt.entries.append(entry(QString::number(i), RemovalMethod::trashed));
        EXPECT_EQ(DuplicatesOperation::outcomeSentence(receipt, true), QString::fromUtf8(c.sentence));
    }
    // Restores the language and catalogues so later tests meet the strings they expect.
    InterfaceStrings::setLanguage(previous);
    CoreStrings::setApplicationCatalogues(QString());
}

} // namespace
} // namespace plenwick
