#pragma once

#include <QWidget>

namespace nolvar {

class IconButton;
class Toasts;

// A line of text on a quiet fill with a copy button, for keys, commands and hook addresses: copying puts
// the text on the clipboard marked as a secret, so clipboard histories keep no copy, and says
// "<Label> copied".
class SecretLine : public QWidget {
    Q_OBJECT
public:
    SecretLine(Toasts& toasts, QString text, QString label, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    IconButton* button() const { return m_button; }
    void copy();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Toasts& m_toasts;
    QString m_text;
    QString m_label;
    IconButton* m_button;
};

} // namespace nolvar
