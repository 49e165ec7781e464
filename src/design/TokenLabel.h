#pragma once

#include "design/Palette.h"

#include <QFont>
#include <QWidget>

namespace nolvar {

// A plain-text label in a colour token, on one line (cut with an ellipsis when narrow) or wrapping.
// Outside text never reaches rich-text rendering here.
class TokenLabel : public QWidget {
    Q_OBJECT
public:
    TokenLabel(const QString& text, const QFont& font, const Token& color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColor(const Token& color);
    const Token& color() const { return m_color; }
    void setFont(const QFont& font);
    void setAlignment(Qt::Alignment alignment);
    void setWordWrap(bool wrap);
    // Digits of fixed width, so a clock or a count keeps its width as it changes; one-line labels only.
    void setTabularDigits(bool tabular);
    // Where a one-line label too narrow for its text cuts it (the end unless told).
    void setElideMode(Qt::TextElideMode mode);
    // The text as a one-line label draws it at its present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    Token m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_wrap = false;
    bool m_tabular = false;
    Qt::TextElideMode m_elide = Qt::ElideRight;
};

} // namespace nolvar
