#pragma once
// The fixture of the tests of the changes to the settings the file did not take: the model over
// the real settings file of a temporary home, its lock kept by another program when a test asks,
// and waits for what stands and for every change to end. Header-only.

#include "Support/AppFixture.h"

#include "Operations/NotSavedRecord.h"
#include "Operations/SettingsChanges.h"
#include "Platform/LockedFile.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

namespace plenwick::testkit {

class SettingsChangesFixture : public AppFixture {
protected:
    using Asked = SettingsChanges::Asked;

    // The model over the real settings file of this test's home.
    Preferences fileSettings()
    {
        const Preferences settings(std::make_shared<FileDefaultsStore>(FileDefaultsStore::standardPath()), home());
        if (!settings.hasCompletedOnboarding())
            EXPECT_TRUE(settings.setHasCompletedOnboarding(true));
        AppModel::Services s = services();
        s.preferences = settings;
        makeModel(s);
        return settings;
    }
    QString settingsFile() const { return FileDefaultsStore::standardPath(); }
    QString lockFile() const { return LockedFile(settingsFile()).lockPath(); }
    QString recordFile() const { return NotSavedRecord::beside(settingsFile()).path(); }
    // Another program keeps the settings' lock while the returned value lives.
    std::unique_ptr<ForeignLock> holdLock() const
    {
        EXPECT_TRUE(LockedFile(settingsFile()).makeFolder());
        auto held = std::make_unique<ForeignLock>(lockFile());
        EXPECT_TRUE(held->ok());
        return held;
    }
    SettingsChanges& changes() { return model->settingsChanges(); }
    // Waits until `names` stand, with the event loop running.
    bool standsAs(const QStringList& names)
    {
        return QTest::qWaitFor([&] { return SettingsChanges::names(changes().standing()) == names; }, 10000);
    }
    // Waits until every change asked for has ended and the record is written.
    bool settled()
    {
        if (!QTest::qWaitFor([&] { return !changes().writesPending(); }, 20000))
            return false;
        model->awaitScreenWork();
        return !changes().writesPending();
    }
    // Asks for `asked` while another program keeps the lock (holdLock()), waits until it stands,
    // and answers its serial.
    quint64 standing(const Asked& asked)
    {
        const ShortLockWait briefly(std::chrono::milliseconds(150));
        changes().ask(nullptr, asked);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::any_of(changes().standing().cbegin(), changes().standing().cend(),
                                   [&](const SettingsChanges::Standing& s) { return s.asked == asked; });
            },
            10000));
        for (const SettingsChanges::Standing& change : changes().standing()) {
            if (change.asked == asked)
                return change.serial;
        }
        return 0;
    }
    // Writes the standing change `serial` again ("Try again") and waits until that write waits
    // for the lock another program keeps.
    bool retryWaiting(quint64 serial)
    {
        changes().retry(serial);
        return QTest::qWaitFor([&] { return openings(lockFile()) >= 2; }, 10000);
    }
    Asked protecting(const QString& folder) const
    {
        return {QStringLiteral("Protect ~/Work"), Preferences::protectedPathsKey, folder, true};
    }
    // Fills the volume of `folder` until it takes no more; the filler goes with the value.
    static std::shared_ptr<void> fill(const QString& folder)
    {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/filler"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {}
        // The last few bytes of a page, too.
        while (::write(fd, "x", 1) > 0) {}
        ::close(fd);
        return std::shared_ptr<void>(nullptr, [path](void*) { ::unlink(path.constData()); });
    }
};

} // namespace plenwick::testkit
