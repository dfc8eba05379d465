#pragma once
// The changes not saved that one card of Settings names under it, one row each, in the order
// asked: a painted list whose rows are NotSavedRow widgets made only for the changes in and near
// the scroll area's view (and the one the keyboard is on, wherever the user scrolls it), so that a
// record of thousands of changes costs what the view holds. A list of kMadeWhole changes or fewer
// is made whole. The rows' heights are measured as they are made, and estimated from the length
// of what they name until then, the view held on the row it stood on while rows above it are
// measured or leave. Tab and Shift+Tab from a row's buttons walk every change of the card in
// order, making and showing the next row as they reach it, and leave the list after the last
// (before the first) as a short list does. A reader meets the list, named with how many changes
// it holds, and the rows made, each an item named by its change, with its lines and buttons.
//
// The list shows and forwards: the screen decides which changes stand, makes a row (its maker
// connects its buttons and draws what it says) and draws what the rows made say as the changes
// move. GUI thread only.
//
// objectName: set by the screen ("<card>.notSaved"); its rows "notSaved.<serial>", each with its
// "sentence", "status" (trying again, or when that failed), "retry" and "drop".

#include "DesignSystem/PaintedList.h"
#include "DesignSystem/RowHeights.h"
#include "Operations/SettingsChanges.h"

#include <QHash>
#include <QList>
#include <functional>
#include <optional>

namespace plenwick {

class AccentButton;
class LineSlot;

namespace ScreenParts {
class ToldLine;
}

// One change not saved: the sentence that names it, says why and what holds meanwhile (in the
// warning colour, breaking anywhere: it carries paths), under it a line saying that it is being
// written again or when that last failed (while it has something to say), and "Try again" and
// "Drop change" beside each other, 6 apart from what is above them. A reader meets it as an item
// named by its change, with its lines and buttons (named "Try again: <change>" and "Drop change:
// <change>") as its children.
class NotSavedRow : public QWidget {
    Q_OBJECT
public:
    // What the row says: the sentence, and the line under it (empty: none).
    struct Said {
        QString sentence;
        QString status;
        bool operator==(const Said&) const = default;
    };

    NotSavedRow(quint64 serial, const SettingsChanges::Asked& asked, QWidget* parent = nullptr);

    quint64 serial() const { return m_serial; }
    const SettingsChanges::Asked& asked() const { return m_asked; }
    ScreenParts::ToldLine* sentence() const { return m_sentence; }
    ScreenParts::ToldLine* status() const { return m_status; }
    AccentButton* retry() const { return m_retry; }
    AccentButton* drop() const { return m_drop; }
    // Its buttons the keyboard can stop on now, in order.
    QList<QWidget*> stops() const;

    // What it says now; none before it was first drawn.
    const std::optional<Said>& said() const { return m_said; }
    void say(const Said& said);
    // Its height at `width`, were it to say `said`.
    int heightSaying(const Said& said, int width) const;

    // The file took its change while it was held: it says so, "<change> was saved.", and keeps
    // `height`, its buttons where they were (the drop stays; the retry's room stays empty).
    void showSaved(int height);
    bool isSaved() const { return m_savedHeight.has_value(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void retryClicked();
    void dropClicked();

private:
    quint64 m_serial;
    SettingsChanges::Asked m_asked;
    ScreenParts::ToldLine* m_sentence;
    ScreenParts::ToldLine* m_status;
    LineSlot* m_statusSlot;
    AccentButton* m_retry;
    AccentButton* m_drop;
    std::optional<Said> m_said;
    std::optional<int> m_savedHeight;
};

class NotSavedList : public PaintedList {
    Q_OBJECT
public:
    static constexpr int kSpacing = 10;
    // Rows are made this far beyond the view too, so that a small scroll finds them in place.
    static constexpr int kOverscan = 240;
    // A card that names this many changes or fewer makes every row: its height is then one
    // function of its width (see DuplicateGroupList::kMeasuredWhole), and a longer list is far
    // taller than any view.
    static constexpr qsizetype kMadeWhole = 50;
    // The width the list is estimated at before it has one.
    static constexpr int kDefaultWidth = 480;

    // A change the card names: its serial, what was asked, and whether its row stays shown as
    // saved (the file took it while the row was held).
    struct Entry {
        quint64 serial = 0;
        SettingsChanges::Asked asked;
        bool saved = false;
    };
    // Makes the row of `entry`, its buttons connected and what it says drawn.
    using Maker = std::function<NotSavedRow*(const Entry& entry)>;

    explicit NotSavedList(Maker make, QWidget* parent = nullptr);
    ~NotSavedList() override;

    const QList<Entry>& entries() const { return m_entries; }
    // The changes to name now, by serial. The rows of those that stay are kept (one now marked
    // saved says so); those of the changes no longer named leave the list and are handed back,
    // still shown, for the caller to hide and let go once it has moved the keyboard off them.
    QList<NotSavedRow*> setEntries(QList<Entry> entries);
    // The row of the change `serial`, while it is made; null otherwise.
    NotSavedRow* madeRow(quint64 serial) const { return m_made.value(serial); }
    // The rows made now, in order.
    QList<NotSavedRow*> madeRows() const;
    // The row made that holds `widget`, or null.
    NotSavedRow* rowHolding(const QWidget* widget) const;
    qsizetype indexOf(quint64 serial) const { return m_index.value(serial, -1); }
    // The row of entry `index`, made and scrolled into view; null when there is none.
    NotSavedRow* rowFor(qsizetype index);
    // What the rows made say may have changed: they are measured again, and the page laid out
    // around the list at once where its height changed, so that what the user meets next stands
    // where it will be drawn.
    void relayout();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    QString accessibleRowKey(int row) const override { return QString::number(m_entries.at(row).serial); }
    QWidget* accessibleRowWidget(int row) const override;

protected:
    int rowCount() const override { return int(m_entries.size()); }
    QRectF rowFrame(int row) const override;
    // The rows are widgets, which draw themselves.
    void paintRow(QPainter&, int, const QRectF&, Appearance) override {}
    AccessibleElement describeRow(int row) const override;
    // The rows do nothing themselves: their buttons are the controls.
    void activateRow(int, int, Activation) override {}
    bool rowTakesFocus(int) const override { return false; }
    void setKeyboardRow(int) override {}
    void viewChanged() override { placeRows(); }
    // Tab and Shift+Tab from a row's buttons: on through the card's changes, not only the rows
    // made.
    bool focusNextPrevChild(bool next) override;

private:
    // Where the view stood on the rows: the change at its top, and how far above the view's top
    // that change's row began.
    struct Anchor {
        quint64 serial = 0;
        int offset = 0;
    };

    bool madeWhole() const { return m_entries.size() <= kMadeWhole; }
    int currentWidth() const { return width() > 0 ? width() : kDefaultWidth; }
    // The anchor of the view now, where its top stands inside a list made only near the view.
    std::optional<Anchor> anchorNow() const;
    // Scrolls so that `anchor` holds; what the scroll area cannot show yet (the list not grown
    // yet) waits for its next change.
    void keepAnchor(const Anchor& anchor);
    // The heights at `width`: measured where a row was measured at that width, else estimated.
    void measureAnew(int width);
    int estimate(const Entry& entry, int width) const;
    // Learns what an estimate needs from a row made; whether that moves the estimates.
    bool learn(const NotSavedRow* row, int width);
    // Makes the rows in and near the view (all of them for a short list) and the keyboard's,
    // measures them, places them and lets the others go; `anchor` (or the view's anchor now)
    // holds the view meanwhile.
    void placeRows(std::optional<Anchor> anchor = std::nullopt);
    // The entries whose rows are wanted now.
    QList<qsizetype> wantedRows() const;
    NotSavedRow* make(qsizetype index);
    void letGo(NotSavedRow* row);

    Maker m_make;
    QList<Entry> m_entries;
    QHash<quint64, qsizetype> m_index;
    QHash<quint64, NotSavedRow*> m_made;
    // The heights at m_width, and those measured there by serial.
    int m_width = -1;
    RowHeights m_heights;
    QHash<quint64, int> m_measured;
    // What an estimate takes from the rows made: the characters a sentence holds beyond its
    // change's name, the average width of one, one line's height, and the rest of a row.
    qsizetype m_sentenceExtra = 140;
    qreal m_charWidth = 0;
    int m_lineHeight = 0;
    int m_rowExtra = 0;
    // The entry asked for by rowFor(), made whatever the view holds.
    std::optional<quint64> m_asked;
    // An anchor the scroll area could not hold yet, and the scroll bar's value then.
    struct Pending {
        Anchor anchor;
        int value = 0;
    };
    std::optional<Pending> m_pending;
    bool m_placing = false;
    QMetaObject::Connection m_focusWatch;
};

} // namespace plenwick
