/*
 * Holds the rules that turn a half-written entry into the JSON body that is kept. An edit passes
 * through takeText, which either stores it as text or, for a large paste into a séance, moves it
 * to the transcript slot. canKeep then decides whether there is enough to keep, and body assembles
 * the result with the title and summary helpers. Lengths are counted in graphemes, so an emoji
 * built from several code units counts once.
 */
#include "ask/composer/EntryDraft.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace nolvar {

namespace {

// The first `count` user-perceived characters of a text.
QString firstCharacters(const QString& text, int count) {
    // When the text has fewer than count characters, the finder runs off the end and its position
    // becomes -1; the whole text is returned then.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    while (taken < count && finder.toNextBoundary() >= 0)
        ++taken;
    const qsizetype end = finder.position() < 0 ? text.size() : finder.position();
    return text.left(end);
}

} // namespace

// The finder starts at 0 and each successful step passes one grapheme, so the steps are the count;
// an empty text gives 0.
int EntryDraft::characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// Drops just the last extension, so "a_b.tar.gz" becomes "a b.tar". An empty name, as a pasted
// transcript has, gives an empty title.
QString EntryDraft::seanceTitle(const QString& fileName) {
    static const QRegularExpression extension(QStringLiteral(R"(\.[A-Za-z0-9]+$)"));
    static const QRegularExpression joins(QStringLiteral("[-_]+"));
    QString title = fileName;
    title.remove(extension);
    title.replace(joins, QStringLiteral(" "));
    return title;
}

QString EntryDraft::noteTitle(const QString& text) {
    const QString trimmed = text.trimmed();
    const QString line = trimmed.section(QLatin1Char('\n'), 0, 0);
    // The ellipsis takes the eightieth place, so a cut title still fits the limit: 79 characters
    // plus one.
    if (characterCount(line) > noteTitleLimit)
        return firstCharacters(line, noteTitleLimit - 1) + QChar(0x2026);
    return line;
}

std::optional<JSON> EntryDraft::summaryRecord(const QString& text) {
    const JSON parsed = JSON::parse(text);
    if (!parsed.isObject() || parsed.objectValue().empty())
        return std::nullopt;
    if (parsed.objectValue().contains(QStringLiteral("summary")) ||
        parsed.objectValue().contains(QStringLiteral("key_takeaways")))
        return parsed;
    return std::nullopt;
}

bool EntryDraft::canKeep(const QString& kind) const {
    if (kind == QLatin1String("seance"))
        return file.has_value() || given.has_value() || characterCount(text.trimmed()) > seanceNotesMinimum;
    return !text.trimmed().isEmpty();
}

// Compares net growth, not the pasted piece: going from 100 to 500 characters adds exactly 400 and
// stays text, while 501 moves. Notes typed earlier go into the transcript with the paste.
bool EntryDraft::takeText(const QString& kind, const QString& newText) {
    if (kind == QLatin1String("seance") && !file &&
        characterCount(newText) - characterCount(text) > pasteMargin) {
        file = NamedText{QString(), newText};
        text.clear();
        return true;
    }
    text = newText;
    return false;
}

JSON EntryDraft::body(const QString& kind, const std::optional<Me>& me) const {
    const bool team = me && me->workspace.kind == QLatin1String("team");
    const QString space = personal && team ? QStringLiteral("personal") : QString();
    if (kind == QLatin1String("seance")) {
        // An imported summary travels as a parsed record or as plain text in given_summary, not
        // both; the record wins when summaryRecord accepts it.
        std::optional<JSON> record;
        if (given)
            record = summaryRecord(given->text);
        return JSON::object({
            {"kind", "seance"},
            {"title", seanceTitle(file ? file->name : QString())},
            {"meeting_date", day},
            {"transcript", file ? file->text : QString()},
            {"given_summary", given && !record ? given->text : QString()},
            {"record", record ? *record : JSON()},
            {"notes", text.trimmed()},
            {"participants", who.trimmed()},
            {"project", project.trimmed()},
            {"space", space},
        });
    }
    return JSON::object({
        {"kind", "note"},
        {"summarize", false},
        {"title", noteTitle(text)},
        {"meeting_date", day},
        {"summary", text.trimmed()},
        {"project", project.trimmed()},
        {"space", space},
    });
}

} // namespace nolvar
