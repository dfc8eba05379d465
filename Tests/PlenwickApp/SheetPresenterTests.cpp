// A sheet over a window: when it closes, the keyboard goes back where the closing says, else to
// what opened the sheet, else to the window's keyboard home, with the reason of the key or click
// that closed it; never to the first stop of the window.
#include "SheetPresenter.h"

#include "KeyboardHandBack.h"
#include "Support/WidgetTestKit.h"

#include <QDialog>
#include <QFocusEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

class SheetPresenterTest : public testkit::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // The window's first stop, where Qt alone would put the keyboard back.
        toolbar = new QPushButton(QStringLiteral("Rescan"));
        opener = new QPushButton(QStringLiteral("Clean"));
        page = new QPushButton(QStringLiteral("Page"));
        for (QPushButton* button : {toolbar, opener, page}) {
            layout->addWidget(button);
            button->installEventFilter(&arrivals);
        }
        window->resize(400, 300);
        window->show();
        window->activateWindow();
        sheets = new SheetPresenter(window.get());
        sheets->setKeyboardHome([this] { return page.data(); });
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Opens a sheet from `from` with a Close button that closes it through the presenter.
    QPushButton* open(QWidget* from)
    {
        from->setFocus(Qt::TabFocusReason);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        auto* close = new QPushButton(QStringLiteral("Close"));
        layout->addWidget(close);
        content->setFocusProxy(close);
        QObject::connect(close, &QPushButton::clicked, sheets, [this] { sheets->dismiss(); });
        sheets->present(content, [this] { sheets->dismiss(); });
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheets->sheet()));
        arrivals.seen.clear();
        return close;
    }
    // Where the keyboard came back to, and why, once the window is active again (as a window
    // manager makes it when the sheet over it goes; the offscreen platform leaves none active).
    std::pair<QWidget*, Qt::FocusReason> back()
    {
        window->activateWindow();
        const bool came = QTest::qWaitFor([&] { return !arrivals.seen.isEmpty(); }, 2000);
        QTest::qWait(20);
        if (!came)
            return {nullptr, Qt::NoFocusReason};
        // The window may lose and regain activation as the sheet goes: the keyboard comes back to
        // the same place then, for the activation's reason. Nothing on the way anywhere else.
        for (const auto& [widget, reason] : arrivals.seen)
            EXPECT_EQ(widget, arrivals.seen.first().first) << reason;
        EXPECT_EQ(QApplication::focusWidget(), arrivals.seen.first().first);
        return arrivals.seen.first();
    }

    class Arrivals : public QObject {
    public:
        QList<std::pair<QWidget*, Qt::FocusReason>> seen;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::FocusIn)
                seen.append({static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason()});
            return false;
        }
    } arrivals;
    std::unique_ptr<QWidget> window;
    QPointer<QPushButton> toolbar;
    QPointer<QPushButton> opener;
    QPointer<QPushButton> page;
    SheetPresenter* sheets = nullptr;
};

TEST_F(SheetPresenterTest, TheKeyboardGoesBackToWhatOpenedTheSheetAsTheSheetWasClosed)
{
    struct Case {
        const char* closing;
        std::function<void(QPushButton* close)> close;
        Qt::FocusReason reason;
    };
    const Case cases[] = {
        {"Escape", [](QPushButton* close) { QTest::keyClick(close, Qt::Key_Escape); }, Qt::OtherFocusReason},
        {"Space on Close", [](QPushButton* close) { QTest::keyClick(close, Qt::Key_Space); }, Qt::OtherFocusReason},
        {"a click on Close", [](QPushButton* close) { QTest::mouseClick(close, Qt::LeftButton); },
         Qt::MouseFocusReason},
        {"the window manager's close button", [this](QPushButton*) { sheets->sheet()->close(); }, Qt::MouseFocusReason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closing);
        c.close(open(opener));
        EXPECT_FALSE(sheets->isPresented());
        EXPECT_EQ(back(), (std::pair<QWidget*, Qt::FocusReason>{opener, c.reason}));
    }
}

TEST_F(SheetPresenterTest, ACallerOrTheWindowsHomeTakesItWhenTheOpenerCannot)
{
    // The caller names where it goes (a finished clean-up: the screen's list).
    QPushButton* close = open(opener);
    sheets->dismiss(page.data());
    EXPECT_EQ(back().first, page.data());
    Q_UNUSED(close);

    // An opener gone is passed over for the window's home.
    open(toolbar);
    delete toolbar;
    QTest::keyClick(sheets->sheet(), Qt::Key_Escape);
    EXPECT_EQ(back().first, page.data());

    // An opener that the closing itself enables again is still the one (a button that the model's
    // phase had disabled).
    QPushButton* closeAgain = open(opener);
    QObject::disconnect(closeAgain, nullptr, sheets, nullptr);
    QObject::connect(closeAgain, &QPushButton::clicked, sheets, [this] {
        opener->setEnabled(false);
        sheets->dismiss();
        opener->setEnabled(true);
    });
    QTest::keyClick(closeAgain, Qt::Key_Space);
    EXPECT_EQ(back(), (std::pair<QWidget*, Qt::FocusReason>{opener, Qt::OtherFocusReason}));

    // One sheet in place of another keeps the first one's opener.
    open(opener);
    page->setFocus(Qt::OtherFocusReason);
    sheets->present(new QWidget, [this] { sheets->dismiss(); });
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheets->sheet()));
    arrivals.seen.clear();
    QTest::keyClick(sheets->sheet(), Qt::Key_Escape);
    EXPECT_EQ(back().first, opener.data());
}

} // namespace
} // namespace plenwick
