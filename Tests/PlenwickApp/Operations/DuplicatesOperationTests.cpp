// The duplicates operation as the model owns it: a move to the Trash under way when the program
// quits still has its receipt recorded, the quit waits for it, and nothing is compared after.
#include "Operations/DuplicatesOperation.h"

#include "Support/AppFixture.h"

#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>
#include <atomic>
#include <future>

namespace plenwick {
namespace {

class DuplicatesOperationTest : public testkit::AppFixture {};

TEST_F(DuplicatesOperationTest, AQuitWaitsForAMoveUnderWayAndRecordsItsReceipt)
{
    makeModel();
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> moving = false;
    std::atomic<int> comparisons = 0;
    const QUuid moved = QUuid::createUuid();
    QList<Receipt> recorded;
    DuplicatesOperation::Services services;
    services.compare = [&](const QString& root, const QString&, const CancellationTest&) {
        ++comparisons;
        return DuplicateReport{root, {}, {}, false};
    };
    services.trash = [&, opened, moved](const DuplicateReport&, const QSet<QString>&, const SafetyGuard&,
                                 const CancellationTest&) {
        moving = true;
        opened.wait();
        Receipt receipt;
        receipt.id = moved;
        return receipt;
    };
    services.appendHistory = [&](const Receipt& receipt) {
        recorded.append(receipt);
        return true;
    };
    DuplicatesOperation& operation = model->installDuplicates(services);
    operation.trash(DuplicateReport{home(), {}, {}, false}, {}, CancellationFlag::make());
    ASSERT_TRUE(QTest::qWaitFor([&] { return moving.load(); }, 10000));

    const QFuture<void> quit = model->prepareForQuit();
    QCoreApplication::processEvents();
    EXPECT_FALSE(quit.isFinished());
    EXPECT_TRUE(model->auxiliaryBusy());
    gate.set_value();
    ASSERT_TRUE(await(quit));
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.first().id, moved);
    EXPECT_FALSE(operation.isRunning());
    EXPECT_FALSE(model->auxiliaryBusy());
    EXPECT_EQ(comparisons.load(), 0);
}

} // namespace
} // namespace plenwick
