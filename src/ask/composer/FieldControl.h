#pragma once

#include "ask/composer/MessageField.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace nolvar {

// The owner's handle on its message field. Operations run at once on the attached field; before a field
// attaches (or after it went away) they wait in order and run when one attaches. Main thread only.
class FieldControl final {
public:
    FieldControl() = default;
    FieldControl(const FieldControl&) = delete;
    FieldControl& operator=(const FieldControl&) = delete;

    void focus();
    // Replaces the whole text and focuses the field.
    void setText(const QString& text);
    // Empties the field without focusing it.
    void clear();
    // Replaces the `count` UTF-16 units before the cursor with `text`.
    void replaceToken(int count, const QString& text);
    void insertAbout(const QString& id, const QString& title, int back, bool atEnd);
    void beginDictation();
    void showDictation(const QString& words);

    // Binds a field (unless it already is the bound one) and runs what waits.
    void attach(MessageField* field);
    MessageField* field() const { return m_field; }
    int pendingCount() const { return int(m_pending.size()); }

private:
    void perform(std::function<void(MessageField&)> operation);

    QPointer<MessageField> m_field;
    std::vector<std::function<void(MessageField&)>> m_pending;
};

} // namespace nolvar
