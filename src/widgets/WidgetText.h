#pragma once

#include "design/Palette.h"

#include <QFont>
#include <QString>
#include <QWidget>

class QTextLayout;

namespace nolvar {

// Plain text (never read as markup) in one font and colour token, wrapped to at most `maxLines` lines. When
// it needs more, the font shrinks step by step down to `minScale` of its size, and what still does not fit
// is cut with "…" on the last line. A one-line text can draw its digits with equal widths (a time, a
// count), so that they keep their width as they change.
class WidgetText : public QWidget {
    Q_OBJECT
public:
    WidgetText(QString text, const QFont& font, const Token& color, int maxLines = 1, double minScale = 1.0,
               QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    const Token& color() const { return m_color; }
    const QFont& font() const { return m_font; }
    int maxLines() const { return m_maxLines; }
    // Letter spacing in pixels (negative tightens).
    void setTracking(double pixels);
    // Digits of equal width; for a text of one line.
    void setTabularDigits(bool tabular);
    bool tabularDigits() const { return m_tabular; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The font the text is drawn in at `width`: the first size, from the full one down, at which it fits.
    QFont fittedFont(int width) const;
    // The lines drawn at `width`, the last one cut when the text did not fit.
    QStringList linesAt(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineCount(const QFont& font, int width) const;

    QString m_text;
    QFont m_font;
    Token m_color;
    int m_maxLines;
    double m_minScale;
    bool m_tabular = false;
};

} // namespace nolvar
