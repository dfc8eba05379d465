#pragma once
// The chips of a list of paths in Settings (the protected paths, the project folders): PathChips
// placed left to right, 6 apart, a new line (6 below) where the next would not fit, as FlowLayout
// places them, in one painted list whose rows are the lines, each as high as a chip. Where each
// chip stands is arithmetic over the chips' widths (each text measured once, without a chip), so
// that a list of thousands lays out at once; the PathChip widgets are made only for the lines in
// and near the scroll area's view (every chip of a list of kMadeWhole or fewer) and for the chip
// the keyboard is on, wherever the user scrolls it. Tab and Shift+Tab from a chip's remove button
// walk every chip of the list in order, making and showing the next as they reach it, and leave
// the list after the last (before the first). The list reads as an ordinary widget, through the
// chips made: a reader meets the chips a user can reach. A change of the list makes at most its
// own chip: every chip made stays the very widget it was, and the keyboard on a chip that goes
// lands on the chip now in its place, else on the last one, else on what follows the list. Hidden
// while it has no chip. GUI thread only.
//
// objectName: set by the screen; its chips are named by their maker.

#include "DesignSystem/PaintedList.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <functional>
#include <optional>

namespace plenwick {

class PathChip;

class ChipFlow : public PaintedList {
    Q_OBJECT
public:
    static constexpr qreal kSpacing = 6;
    // Chips are made this far beyond the view too, so that a small scroll finds them in place.
    static constexpr int kOverscan = 240;
    // A list of this many chips or fewer makes every chip: a thousand paths, as many as the
    // settings bench's changes are timed with, cost what a longer list's view costs.
    static constexpr qsizetype kMadeWhole = 1024;

    // Makes the chip of `entry` (its text, symbol and remove button, its objectName).
    using Maker = std::function<PathChip*(const QString& entry)>;
    // The text the chip of `entry` shows.
    using Text = std::function<QString(const QString& entry)>;

    // `symbols`: whether every chip carries a symbol before its text (else only one marked as not
    // saved carries its sign there).
    ChipFlow(Maker make, Text textOf, bool symbols, QWidget* parent = nullptr);
    ~ChipFlow() override;

    const QStringList& entries() const { return m_entries; }
    // Shows `entries`, in that order, each marked as `marks` says (by entry; none: unmarked).
    void setEntries(const QStringList& entries, const QHash<QString, QString>& marks);
    // The chip of `entry`, while it is made; null otherwise.
    PathChip* madeChip(const QString& entry) const { return m_made.value(entry); }
    // The chip of entry `index`, made and scrolled into view; null when there is none.
    PathChip* chipFor(qsizetype index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    QString accessibleRowKey(int row) const override { return QString::number(row); }

protected:
    int rowCount() const override { return int(m_lineStarts.size()); }
    QRectF rowFrame(int row) const override;
    // The chips are widgets, which draw themselves.
    void paintRow(QPainter&, int, const QRectF&, Appearance) override {}
    AccessibleElement describeRow(int) const override { return {}; }
    void activateRow(int, int, Activation) override {}
    bool rowTakesFocus(int) const override { return false; }
    void setKeyboardRow(int) override {}
    void viewChanged() override { placeChips(); }
    void resizeEvent(QResizeEvent* event) override;
    // Tab and Shift+Tab from a chip's remove button: on through the list's chips, not only those
    // made.
    bool focusNextPrevChild(bool next) override;

private:
    QSizeF chipSize(const QString& entry) const;
    // Where the chips stand at `width`: each one's place, and the first chip of each line.
    void lay(int width);
    // Makes the chips of the lines in and near the view (every chip of a short list) and the
    // keyboard's, places them, and lets the others go.
    void placeChips();
    PathChip* make(qsizetype index);
    // The entry of the chip made that is `widget` or holds it.
    std::optional<QString> entryHolding(const QWidget* widget) const;
    // The line chip `index` stands on.
    int lineOf(qsizetype index) const;

    Maker m_make;
    Text m_textOf;
    bool m_symbols;
    QStringList m_entries;
    QHash<QString, qsizetype> m_index;
    QHash<QString, QString> m_marks;
    QHash<QString, PathChip*> m_made;
    // Each text's width in the path type, measured once; the heights at widths a layout asked
    // about.
    mutable QHash<QString, qreal> m_textWidths;
    mutable QHash<int, int> m_heights;
    QList<QSizeF> m_sizes;
    // All the chips on one line, and the widest.
    QSize m_open;
    int m_widest = 0;
    // At m_width: each chip's place, and the first chip of each line.
    int m_width = -1;
    QList<QPointF> m_places;
    QList<qsizetype> m_lineStarts;
    qreal m_chipHeight = 0;
    // The chip asked for by chipFor(), made whatever the view holds.
    std::optional<QString> m_asked;
    bool m_placing = false;
    QMetaObject::Connection m_focusWatch;
};

} // namespace plenwick
