#pragma once

#include <QWidget>

namespace nolvar {

class IconButton;
class Toasts;

// A line of text on a quiet fill with a copy button: one line, cut in the middle, selectable. Copying puts
// the whole text on the clipboard and says "<Label> copied".
class CopyLine : public QWidget {
    Q_OBJECT
public:
    // `label` names the text ("the key"); it ends the button's label and begins the toast.
    CopyLine(Toasts& toasts, const QString& text, const QString& label, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    IconButton* button() const { return m_button; }
    void copy();

    // "The key copied" for "the key".
    static QString toastText(const QString& label);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateShown();

    Toasts& m_toasts;
    QString m_text;
    QString m_name;
    class Text;
    Text* m_label;
    IconButton* m_button;
};

} // namespace nolvar
