#pragma once
// A store in memory that counts how it is read: whole readings and key-by-key lookups, so that a
// test can hold a caller to one reading of the settings; and those made on the application's own
// thread (the window's) apart. Any thread. Header-only.

#include "Platform/DefaultsStore.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace plenwick::testkit {

class CountingDefaultsStore final : public DefaultsStore {
public:
    Reading read() const override
    {
        ++readings;
        if (onWindowThread())
            ++windowReadings;
        return m_values.read();
    }
    std::optional<QJsonValue> object(const QString& key) const override
    {
        ++lookups;
        if (onWindowThread())
            ++windowLookups;
        return m_values.object(key);
    }
    bool setObject(const QString& key, const QJsonValue& value) override { return m_values.setObject(key, value); }
    bool removeObject(const QString& key) override { return m_values.removeObject(key); }
    bool changeObject(const QString& key, const ValueChange& change) override
    {
        return m_values.changeObject(key, change);
    }
    bool repairAsRead(const Repairs& repairs) override { return m_values.repairAsRead(repairs); }

    mutable std::atomic<int> readings{0};
    mutable std::atomic<int> lookups{0};
    mutable std::atomic<int> windowReadings{0};
    mutable std::atomic<int> windowLookups{0};

private:
    static bool onWindowThread()
    {
        return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    }

    InMemoryDefaultsStore m_values;
};

} // namespace plenwick::testkit
