// The Tab chain in reading order: the rule that orders the boxes of one widget's parts, and the
// chain it makes through a window whatever the order its parts were made in.
#include "DesignSystem/FocusOrder.h"
#include "DesignSystem/ScrollIfNeeded.h"
#include "Support/WidgetTestKit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace plenwick {
namespace {

struct OrderCase {
    const char* name;
    QList<QRect> boxes;
    QList<qsizetype> order;
    bool rightToLeft = false;
};

TEST(FocusOrder, BoxesAreReadInBandsFromTheTopAndColumnsFromTheLeadingSide)
{
    const OrderCase cases[] = {
        {"nothing", {}, {}},
        {"a column top to bottom, whatever the order made",
         {{0, 60, 100, 20}, {0, 0, 100, 20}, {0, 30, 100, 20}},
         {1, 2, 0}},
        {"a row from the left", {{200, 0, 80, 20}, {0, 0, 80, 20}, {100, 0, 80, 20}}, {1, 2, 0}},
        {"a row from the right, right to left", {{200, 0, 80, 20}, {0, 0, 80, 20}, {100, 0, 80, 20}}, {0, 2, 1}, true},
        // A button centred beside a taller field reads with it, on its left or right.
        {"a row of unequal heights", {{300, 10, 80, 20}, {0, 0, 280, 40}}, {1, 0}},
        {"a chip above its content", {{0, 40, 600, 400}, {0, 0, 200, 24}}, {1, 0}},
        // Two columns side by side: the whole of the first before the second, then what lies below both.
        {"two columns, then a row below",
         {{420, 40, 300, 500}, {0, 40, 400, 60}, {20, 100, 380, 700}, {0, 820, 720, 30}},
         {1, 2, 0, 3}},
        {"wrapped chips",
         {{0, 0, 90, 24}, {100, 0, 90, 24}, {200, 0, 90, 24}, {0, 30, 90, 24}, {100, 30, 90, 24}},
         {0, 1, 2, 3, 4}},
        {"boxes that touch are two bands", {{0, 20, 100, 20}, {50, 0, 100, 20}}, {1, 0}},
        {"overlapping every way: top, then leading side",
         {{10, 10, 100, 100}, {0, 10, 100, 100}, {5, 0, 100, 100}},
         {2, 1, 0}},
        {"a box not laid out yet stands first", {{0, 10, 100, 30}, {0, 0, 0, 0}}, {1, 0}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FocusOrder::readingOrder(c.boxes, c.rightToLeft), c.order);
    }
}

class FocusChain : public testkit::WidgetTest {};

QStringList names(const QList<QWidget*>& widgets)
{
    QStringList out;
    for (const QWidget* w : widgets)
        out.append(w->objectName());
    return out;
}

QPushButton* button(const char* name, QWidget* parent = nullptr)
{
    auto* made = new QPushButton(QString::fromLatin1(name), parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setFocusPolicy(Qt::StrongFocus);
    return made;
}

// A window as the program's: a toolbar above, a sidebar beside a page that scrolls, the page's
// parts made after the rest (a chip above the content, a button that came with a report).
struct Window {
    QWidget window;
    QWidget* toolbar;
    QWidget* sidebar;
    ScrollIfNeeded* page;
    QVBoxLayout* content;

    Window()
    {
        auto* column = new QVBoxLayout(&window);
        toolbar = button("rescan");
        column->addWidget(toolbar, 0, Qt::AlignRight);
        auto* row = new QHBoxLayout;
        column->addLayout(row, 1);
        sidebar = new QWidget;
        auto* side = new QVBoxLayout(sidebar);
        side->addWidget(button("search"));
        side->addWidget(button("row"));
        row->addWidget(sidebar);
        auto* inside = new QWidget;
        content = new QVBoxLayout(inside);
        content->addWidget(button("first"));
        content->addWidget(button("second"));
        content->addSpacing(900);
        page = new ScrollIfNeeded(inside);
        page->scrollArea()->setObjectName(QStringLiteral("page"));
        row->addWidget(page, 1);
        window.resize(600, 400);
    }
};

TEST_F(FocusChain, TabRunsThroughThePageInReadingOrderThenTheToolbarAndTheSidebar)
{
    Window w;
    w.window.show();
    // Made after everything else, as a report's parts are: a chip above the content and a
    // button below its first part.
    auto* chip = button("chip");
    w.content->insertWidget(0, chip);
    auto* late = button("late");
    w.content->insertWidget(2, late);
    // Not stops: hidden, disabled, clicked only, or handing the keyboard to another.
    auto* hidden = button("hidden");
    w.content->addWidget(hidden);
    hidden->hide();
    auto* disabled = button("disabled");
    w.content->addWidget(disabled);
    disabled->setEnabled(false);
    auto* clicked = button("clicked");
    clicked->setFocusPolicy(Qt::ClickFocus);
    w.content->addWidget(clicked);
    auto* composed = new QWidget;
    composed->setObjectName(QStringLiteral("composed"));
    composed->setFocusPolicy(Qt::StrongFocus);
    auto* entry = new QLineEdit(composed);
    entry->setObjectName(QStringLiteral("entry"));
    composed->setFocusProxy(entry);
    w.content->addWidget(composed);
    QCoreApplication::processEvents();
    w.window.layout()->activate();

    EXPECT_EQ(names(FocusOrder::stops(&w.window)),
              (QStringList{"rescan", "search", "row", "page", "chip", "first", "late", "second", "entry"}));
    // Round from the last to the first, both ways.
    EXPECT_EQ(FocusOrder::next(&w.window, entry, true)->objectName(), QStringLiteral("rescan"));
    EXPECT_EQ(FocusOrder::next(&w.window, w.toolbar, false)->objectName(), QStringLiteral("entry"));
    EXPECT_EQ(FocusOrder::next(&w.window, chip, true)->objectName(), QStringLiteral("first"));
    EXPECT_EQ(FocusOrder::next(&w.window, w.page->scrollArea(), true)->objectName(), QStringLiteral("chip"));
    EXPECT_EQ(FocusOrder::next(&w.window, chip, false)->objectName(), QStringLiteral("page"));
    // From what is no stop, the chain goes on from where it stands.
    EXPECT_EQ(FocusOrder::next(&w.window, clicked, true)->objectName(), QStringLiteral("entry"));
    // From what went out of sight with the keyboard on it: on from where it stood.
    late->hide();
    EXPECT_EQ(FocusOrder::next(&w.window, late, true)->objectName(), QStringLiteral("second"));
    EXPECT_EQ(FocusOrder::next(&w.window, late, false)->objectName(), QStringLiteral("first"));
    // From outside: the first, or the last.
    QWidget elsewhere;
    EXPECT_EQ(FocusOrder::next(&w.window, &elsewhere, true)->objectName(), QStringLiteral("rescan"));
    EXPECT_EQ(FocusOrder::next(&w.window, nullptr, false)->objectName(), QStringLiteral("entry"));
}

TEST_F(FocusChain, AWindowWithOneStopHasNoOther)
{
    QWidget window;
    auto* only = button("only", &window);
    EXPECT_EQ(FocusOrder::next(&window, only, true), nullptr);
    EXPECT_EQ(FocusOrder::next(&window, nullptr, true), only);
}

} // namespace
} // namespace plenwick
