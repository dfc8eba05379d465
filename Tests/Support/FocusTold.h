#pragma once
// What a screen reader is told of the keyboard's moves, from the recorder's making to its end: each
// control given the keyboard, in order, and apart from them how many times the keyboard went to
// nothing while its window stayed active (clearFocus(), or what holds it switched off, hidden or
// deleted with nowhere for it to go: the keyboard is then nowhere, and Qt would tell readers of
// the control that lost it as if it had taken it, which the program keeps from them). The window
// losing the keyboard to another is neither. Read from the application's focus changes, since
// offscreen tests have no accessibility bridge to ask. GUI thread only. Header-only.
//
//     testkit::FocusTold told;
//     QTest::keyClick(compareAgain, Qt::Key_Space);
//     EXPECT_EQ(told.names(), QStringList{"cancelButton"});
//     EXPECT_EQ(told.dropped(), 0);

#include <QApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace plenwick::testkit {

class FocusTold {
public:
    FocusTold()
    {
        m_watch = QObject::connect(qApp, &QApplication::focusChanged, qApp, [this](QWidget* old, QWidget* now) {
            if (now)
                record(now);
            else if (old && QApplication::activeWindow())
                ++m_dropped;
        });
    }
    ~FocusTold() { QObject::disconnect(m_watch); }
    FocusTold(const FocusTold&) = delete;
    FocusTold& operator=(const FocusTold&) = delete;

    // The objectNames of the widgets told, in order.
    QStringList names() const { return m_names; }
    // How many times the keyboard went to nothing in the active window.
    int dropped() const { return m_dropped; }
    // How many of the widgets told are gone since: a reader sent to something that vanished.
    int vanished() const
    {
        int gone = 0;
        for (const QPointer<QWidget>& widget : m_widgets)
            gone += widget.isNull() ? 1 : 0;
        return gone;
    }
    void clear()
    {
        m_names.clear();
        m_widgets.clear();
        m_dropped = 0;
    }

private:
    void record(QWidget* widget)
    {
        m_names.append(widget->objectName());
        m_widgets.append(widget);
    }

    QMetaObject::Connection m_watch;
    QStringList m_names;
    QList<QPointer<QWidget>> m_widgets;
    int m_dropped = 0;
};

} // namespace plenwick::testkit
