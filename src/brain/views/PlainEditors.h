#pragma once

#include "design/Palette.h"

#include <QLineEdit>
#include <QTextEdit>

class QFocusEvent;

namespace nolvar {

// Whether a focus-out means the keyboard focus went elsewhere in the window (not to a popup menu or to
// another window, after which it comes back).
bool focusReallyLeft(const QFocusEvent* event);

// A frameless one-line editor on no background whose text takes a colour token (so it follows the
// appearance it is drawn in). Escape and focus loss are reported; Return is QLineEdit's returnPressed.
class PlainLineEdit : public QLineEdit {
    Q_OBJECT
public:
    PlainLineEdit(const QFont& font, const Token& color, QWidget* parent = nullptr);
    // Width follows the text (at least `minimum`), for fields sized to their content.
    void setFitsText(bool fits, int minimum = 24);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void escaped();
    void focusLost();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Token m_color;
    bool m_fits = false;
    int m_minimum = 24;
};

// A frameless plain-text editor that grows with its text instead of scrolling. With `single` Return
// emits returnPressed() instead of a line break; otherwise Return breaks the line unless the holder asks
// for returnPressed() with setReturnSubmits(true).
class GrowingEdit : public QTextEdit {
    Q_OBJECT
public:
    GrowingEdit(const QFont& font, const Token& color, QWidget* parent = nullptr);
    void setReturnSubmits(bool submits) { m_submits = submits; }
    void setLineSpacing(double spacing);
    QString text() const { return toPlainText(); }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void returnPressed();
    void escaped();
    void focusLost();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tint();
    Token m_color;
    bool m_submits = false;
    double m_lineSpacing = 0;
};

} // namespace nolvar
