#pragma once

#include "design/FieldBox.h"

class QLineEdit;

namespace nolvar {

// A workspace's handle after a "/" that is only shown: whatever is typed, pasted or set becomes a handle at
// once (makeHandle), the cursor staying after the characters it followed. While an input method composes,
// the text is left alone; the composed text is normalised when it is committed.
class HandleField : public FieldBox {
    Q_OBJECT
public:
    explicit HandleField(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* editor() const { return m_edit; }

    // Where the cursor goes in `handle` when it stood at `cursor` in `typed`.
    static int cursorAfter(const QString& typed, int cursor, const QString& handle);

signals:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void normalise();

    QLineEdit* m_edit;
    bool m_composing = false;
};

} // namespace nolvar
