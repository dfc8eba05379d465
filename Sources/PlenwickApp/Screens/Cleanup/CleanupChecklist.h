#pragma once
// The clean-up screen's list card: a header per visible module group (its name and how much of
// what it could reclaim is selected) and a row per finding (check box, title, detail, class
// badge, size, information mark), largest first within a group. It is one painted widget, not a
// widget per row, so a report of ten thousand findings lays out and toggles without building
// anything: rows are measured once per title and width, and only the rows in the exposed area
// are painted. The card grows with its rows; the screen's scroll area scrolls it.
//
// Input: a click on a check box asks to toggle that finding (never for a protected one, nor for
// one held back, whose badge says so and whose row says why in place of its detail); a click
// anywhere else on a row asks to inspect it. It takes the keyboard as every painted list with
// check boxes does: the keys move a focus row over the findings (a click moves it too), Space
// toggles its check box and Return inspects it. Elided details show in full
// as tooltips. For assistive technologies it is a list named after the screen: a heading per
// group (its module and its amounts) and an item per finding (its title; inspecting it is its
// press action) holding a check box "Select <title>" that reads "Selected" or "Not selected"
// and toggles through its action, disabled for a finding that cannot be selected. The list changes nothing
// itself: the screen answers its two signals. GUI thread.
//
// objectName: "checklist".

#include "DesignSystem/FindingStanding.h"
#include "DesignSystem/PaintedList.h"
#include "Model/ModuleResult.h"
#include "Desktop/Appearance.h"

#include <QHash>
#include <QSet>
#include <QWidget>
#include <optional>

namespace plenwick {

class CleanupChecklist : public PaintedList {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 13;
    static constexpr qreal kHorizontalPadding = 15;
    static constexpr qreal kVerticalPadding = 8;
    static constexpr qreal kRowSpacing = 11;
    static constexpr qreal kHeaderSpacing = 9;
    static constexpr qreal kCheckBox = 14;
    static constexpr qreal kSizeFrame = 88;
    static constexpr qreal kInfoSize = 12;
    static constexpr qreal kMinimumSpacer = 10;

    explicit CleanupChecklist(QWidget* parent = nullptr);

    // The visible groups in screen order, each with its findings in stored order.
    void setGroups(const QList<ModuleResult>& groups);
    void setSelection(const QSet<QString>& selection);
    void setInspected(const std::optional<QString>& id);

    // Identifiers of the rows in drawn order (headers left out).
    QStringList rowIDs() const;
    using PaintedList::rowRect;
    // Where a finding's row and its check box stand, in this widget's coordinates (empty when
    // it is not listed).
    QRect rowRect(const QString& id) const;
    QRect checkBoxRect(const QString& id) const;
    QString focusedID() const;
    // Gives the list the keyboard on the row of finding `id`, scrolled into view; false, with
    // nothing changed, when the list does not show it.
    bool focusFinding(const QString& id);
    // The room a finding's title and second line have in a list `width` wide, beside the badge of
    // `standing`.
    qreal textWidth(qreal width, Standing standing) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    QString accessibleRowKey(int row) const override;
    int accessiblePartCount(int row) const override;
    AccessibleElement accessiblePart(int row, int part) const override;

Q_SIGNALS:
    void toggleRequested(const CleanupItem& item);
    // `byPointer`: the row was chosen by a click, not from the keyboard or a reader.
    void inspectRequested(const CleanupItem& item, bool byPointer = false);

protected:
    // Rows are the groups' headers and the findings, in drawn order.
    int rowCount() const override { return int(m_entries.size()); }
    QRectF rowFrame(int row) const override;
    void paintRow(QPainter& painter, int row, const QRectF& frame, Appearance appearance) override;
    int partAt(int row, const QPointF& point) const override;
    AccessibleElement describeRow(int row) const override;
    void activateRow(int row, int part, Activation how) override;
    int focusRow() const override { return entryIndex(m_focused); }
    bool rowTakesFocus(int row) const override { return m_entries[row].item >= 0; }
    void setKeyboardRow(int row) override;
    QString rowToolTip(int row, const QPoint& point) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        int group = 0;
        int item = -1; // -1: the group's header
        qreal top = 0;
        qreal height = 0;
        QString title; // as displayed, read once per list
    };

    const CleanupItem* itemAt(const Entry& entry) const;
    int entryIndex(const QString& id) const;
    void layoutAt(qreal width) const;
    qreal titleHeight(const QString& title, qreal width) const;
    // The second line's height: one line of path, or the lines why it is held back takes at
    // `width`.
    qreal detailLinesHeight(const CleanupItem& item, qreal width) const;
    // A group header's name: the room it has in a list `width` wide beside its amounts, and the
    // header's height with the name wrapped into that room.
    qreal headerNameRoom(int group, qreal width) const;
    qreal headerHeight(int group, qreal width) const;
    static qreal textWidthBeside(qreal width, qreal badge);
    QRectF checkBoxFrame(const Entry& entry) const;
    // Asks to repaint a finding's row, and with `withHeader` its group's header.
    void updateEntry(const QString& id, bool withHeader);
    // Makes the finding of entry `index` the keyboard's row.
    void focusEntry(int index);
    void paintHeader(QPainter& painter, const Entry& entry, bool first, Appearance appearance) const;
    void paintFinding(QPainter& painter, const Entry& entry, Appearance appearance) const;
    void sumHeaders();

    // What each group's header sums up, summed again whenever its rows or the selection change
    // rather than on each paint.
    struct HeaderSums {
        quint64 selected = 0;
        quint64 reclaimable = 0;
        // The room the amounts take from the name: as wide as they read with nothing or the
        // whole group selected (what the selection bar's actions make), or wider now, so most
        // changes of selection leave every row where it is.
        qreal amountsWidth = 0;
    };

    QList<ModuleResult> m_groups; // findings in row order
    QHash<QString, int> m_entryOfID;
    QList<HeaderSums> m_sums; // by group
    QSet<QString> m_selection;
    std::optional<QString> m_inspected;
    QString m_focused;

    mutable QList<Entry> m_entries;
    mutable qreal m_laidOutWidth = -1;
    mutable qreal m_totalHeight = 0;
    // Row heights by the width they were laid out at (a few at most).
    mutable QHash<qreal, QList<qreal>> m_heightsByWidth;
    // Displayed titles by stored title, for the interface language they were looked up in.
    QHash<QString, QString> m_titles;
    std::optional<QString> m_titlesLanguage;
    // Titles' natural widths on one line, measured once each.
    mutable QHash<QString, qreal> m_titleWidths;
};

} // namespace plenwick
