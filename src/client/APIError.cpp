/*
 * Turns a failed call into the sentences shown to the user. description() picks the reason by
 * case, changeSentence() tells which change was not made, and namedDescription() joins the two
 * with a space. Without a name from setChange(), only the reason is shown.
 */
#include "client/APIError.h"

namespace nolvar {

QString APIError::offlineSentence() {
    return QStringLiteral("We couldn't reach Nolvar. Check your connection and try again.");
}

QString APIError::signedOutSentence() {
    return QStringLiteral("You're signed out. Sign in again.");
}

QString APIError::genericSentence() {
    return QStringLiteral("Something went wrong. Try again.");
}

QString APIError::description() const {
    switch (m_case) {
    case Case::message:
        return m_text;
    case Case::offline:
        return offlineSentence();
    case Case::signedOut:
        return signedOutSentence();
    }
    return genericSentence();
}

void APIError::setChange(QString method, QString named) {
    m_changeMethod = std::move(method);
    // A name of nothing but white space becomes empty here, which changeSentence() takes as no
    // name.
    m_changeNamed = std::move(named).simplified();
}

QString APIError::changeSentence() const {
    if (m_changeNamed.isEmpty() || m_case == Case::signedOut)
        return {};
    // A long title is told by its start: the toast says which thing, not all of it.
    static constexpr qsizetype longest = 80;
    QString named = m_changeNamed;
    // A title of 100 UTF-16 units keeps its first 79 plus the ellipsis, so the result is at most
    // 80; one of exactly 80 stays whole.
    if (named.size() > longest)
        named = named.left(longest - 1).trimmed() + QChar(0x2026);
    const QString quoted = QChar(0x201C) + named + QChar(0x201D);
    if (m_changeMethod == QLatin1String("POST"))
        return quoted + QStringLiteral(" wasn't added.");
    if (m_changeMethod == QLatin1String("DELETE"))
        return quoted + QStringLiteral(" wasn't deleted.");
    return quoted + QStringLiteral(" wasn't saved.");
}

QString APIError::namedDescription() const {
    const QString what = changeSentence();
    return what.isEmpty() ? description() : what + QLatin1Char(' ') + description();
}

} // namespace nolvar
