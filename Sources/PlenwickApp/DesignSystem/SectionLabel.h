#pragma once
// The small upper-case heading above a group of rows: the eyebrow style in the tertiary colour.
// Built from an interface text key (looked up with text()) or from a
// literal text shown as it is; with neither it is empty. GUI thread only.

#include "DesignSystem/PaintedView.h"

namespace plenwick {

class SectionLabel : public PaintedView {
    Q_OBJECT
public:
    // A heading from an interface text key.
    explicit SectionLabel(const QString& key = {}, QWidget* parent = nullptr);
    // A heading that shows `text` untranslated.
    static SectionLabel* literal(const QString& text, QWidget* parent = nullptr);

    void setKey(const QString& key);
    void setLiteral(const QString& text);
    // The text before upper-casing: the key's translation, or the literal.
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    AccessibleDescription accessibleDescription() const override { return {false, text()}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    QString m_key;
    QString m_literal;
    bool m_isKey = true;
};

} // namespace plenwick
