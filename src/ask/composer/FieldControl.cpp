/*
 * Passes the owner's calls to the message field, or queues them until there is one. Each public
 * operation wraps its call in a closure for perform, copying its arguments because it may run long
 * after the caller returned.
 */
#include "ask/composer/FieldControl.h"

#include "ask/composer/MessageField.h"

namespace nolvar {

void FieldControl::perform(std::function<void(MessageField&)> operation) {
    if (m_field)
        operation(*m_field);
    else
        m_pending.push_back(std::move(operation));
}

void FieldControl::attach(MessageField* field) {
    if (!field || m_field == field)
        return;
    m_field = field;
    // The queue is emptied before it runs, so an operation that queues another does not change the
    // vector being walked. An operation may also destroy the field, hence the check on each turn.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& operation : pending) {
        if (!m_field)
            break;
        operation(*m_field);
    }
}

void FieldControl::focus() {
    perform([](MessageField& f) { f.focusField(); });
}

void FieldControl::setText(const QString& text) {
    perform([text](MessageField& f) { f.setFieldText(text, true); });
}

void FieldControl::clear() {
    perform([](MessageField& f) { f.setFieldText(QString(), false); });
}

void FieldControl::replaceToken(int count, const QString& text) {
    perform([count, text](MessageField& f) { f.replaceToken(count, text); });
}

void FieldControl::insertAbout(const QString& id, const QString& title, int back, bool atEnd) {
    perform([id, title, back, atEnd](MessageField& f) { f.insertAbout(id, title, back, atEnd); });
}

void FieldControl::beginDictation() {
    perform([](MessageField& f) { f.beginDictation(); });
}

void FieldControl::showDictation(const QString& words) {
    perform([words](MessageField& f) { f.showDictation(words); });
}

} // namespace nolvar
