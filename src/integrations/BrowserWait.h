#pragma once

#include <QWidget>

namespace nolvar {

class MButton;

// The line shown while a web connection waits for the user's browser: what it waits for, and Cancel.
class BrowserWait : public QWidget {
    Q_OBJECT
public:
    explicit BrowserWait(const QString& label, QWidget* parent = nullptr);
    MButton* cancelButton() const { return m_cancel; }

signals:
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MButton* m_cancel;
};

} // namespace nolvar
