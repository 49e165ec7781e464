#pragma once

#include "design/FieldBox.h"

class QTextEdit;

namespace nolvar {

// The multi-line text input: at least three lines and at least `minHeight` points (padding included); it
// grows with its text, or with `fill` takes all the height offered. Plain text only.
class TextArea : public FieldBox {
    Q_OBJECT
public:
    explicit TextArea(const QString& placeholder = {}, int minHeight = 0, bool fill = false,
                      QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QTextEdit* editor() const { return m_edit; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString& text);

private:
    int contentHeight(bool minimumOnly) const;

    QTextEdit* m_edit;
    int m_minHeight;
    bool m_fill;
};

} // namespace nolvar
