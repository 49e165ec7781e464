#pragma once

#include "client/JSON.h"

#include <QWidget>

class QAbstractButton;

namespace nolvar {

class MButton;

// The panel drawn like a terminal window, dark whatever the app's theme: window buttons, "CLI" with what
// it can do and the projects' status line, "Use the API instead", and the command line. Pressing the
// command line asks for a fresh setup command and copies it; the command itself is never shown, only its
// form with a masked key.
class CliWindow : public QWidget {
    Q_OBJECT
public:
    CliWindow(const JSON& data, qint64 count, bool canEdit, bool copying, bool compact,
              QWidget* parent = nullptr);

    QAbstractButton* commandButton() const { return m_command; }
    MButton* byHandButton() const { return m_byHand; }
    QString statusLine() const { return m_status; }

signals:
    void copyRequested();
    void byHandRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* m_command = nullptr;
    MButton* m_byHand = nullptr;
    QString m_status;
};

} // namespace nolvar
