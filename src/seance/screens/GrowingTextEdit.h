#pragma once

#include <QTextEdit>

namespace nolvar {

// A borderless plain-text field on a clear background that grows with its text: from one line up to
// `maxLines` (then it scrolls; 0 means no limit), never lower than `minHeight`.
class GrowingTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit GrowingTextEdit(QWidget* parent = nullptr);

    void setMaxLines(int lines);
    void setMinHeight(int height);
    // Extra space between lines, in points.
    void setLineSpacing(double spacing);
    void setTextFont(const QFont& font);
    // Return and Enter insert nothing (a one-paragraph field such as a title).
    void setSingleParagraph(bool single) { m_single = single; }
    // Replaces the text only when it differs, so an edit echoed back by a model keeps the caret.
    void setTextIfChanged(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLineSpacing();
    void refit();
    double lineHeight() const;

    int m_maxLines = 0;
    int m_minHeight = 0;
    double m_lineSpacing = 0;
    bool m_single = false;
    int m_height = 0;
};

} // namespace nolvar
