#pragma once

#include "design/Dialog.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace nolvar {

// A tab's dialog that exists while it is open: made when it opens, gone when it closes. `dismissed` runs
// once when the user closes it (the close button, Escape, the scrim) or the tab does.
class TabDialog {
public:
    bool isOpen() const { return bool(m_dialog); }
    void open(QWidget* owner, const QString& title, bool wide, QWidget* body, const QList<QWidget*>& footer,
              std::function<void()> dismissed);
    void close();
    // A title that follows what the dialog shows (a renamed record).
    void setTitle(const QString& title);
    Dialog* dialog() const { return m_dialog; }

private:
    QPointer<Dialog> m_dialog;
};

} // namespace nolvar
