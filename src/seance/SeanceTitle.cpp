/*
 * Gets a short title from a language model under a time limit, and builds one from the date for
 * callers left without. make() has material() bound the text of the prompt, then waits on a latch
 * that both the answer and the timer can set, and passes an answer through clean(). The bounds of
 * the prompt are counted in user-perceived characters, so a cut does not split an accented letter
 * or an emoji.
 */
#include "seance/SeanceTitle.h"

#include "client/Latch.h"
#include "client/Scheduler.h"
#include "platform/sound/LanguageModel.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace nolvar::SeanceTitle {

namespace {

const QString instructions = QStringLiteral("You name meetings from their transcript and notes, by what they "
                                            "are mostly about (when a meeting covers two "
                                            "subjects, name both). Answer with the title only: 3 to 8 words, "
                                            "in the language the meeting is held in, no "
                                            "quotes, no final period.");

// Offsets of the user-perceived characters of a text, with its length at the end.
QList<qsizetype> graphemeBounds(const QString& text) {
    // A text of n characters gives n + 1 offsets: "abc" gives 0, 1, 2, 3 and an empty text just 0.
    // Callers therefore take size() - 1 as the character count.
    QList<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        bounds.append(finder.position());
    if (bounds.last() != text.size())
        bounds.append(text.size());
    return bounds;
}

QString firstGraphemes(const QString& text, const QList<qsizetype>& bounds, qsizetype count) {
    const qsizetype n = bounds.size() - 1;
    return text.left(bounds[std::min(count, n)]);
}

QString lastGraphemes(const QString& text, const QList<qsizetype>& bounds, qsizetype count) {
    const qsizetype n = bounds.size() - 1;
    return text.mid(bounds[n - std::min(count, n)]);
}

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isTrimmed(QChar c) {
    static const QString marks = QStringLiteral("\"'“”‘’«»`*#");
    return marks.contains(c) || (c.isSpace() && !isLineBreak(c));
}

} // namespace

QString material(const QString& transcript, const QString& notes) {
    const QString notesPart = firstGraphemes(notes, graphemeBounds(notes), 800);
    // The 2 is the blank line that joins the parts. With 800 characters of notes, room is 3198: a
    // longer transcript keeps 1279 from its start and 1916 from its end, and the cut mark takes 3,
    // so the whole comes to 4000.
    const qsizetype room = 4000 - (graphemeBounds(notesPart).size() - 1) - 2;
    const auto bounds = graphemeBounds(transcript);
    QString transcriptPart = transcript;
    if (bounds.size() - 1 > room) {
        const qsizetype head = (2 * room) / 5;
        const qsizetype tail = room - head - 3;
        transcriptPart = firstGraphemes(transcript, bounds, head) + QStringLiteral("\n…\n") +
                         lastGraphemes(transcript, bounds, tail);
    }
    // Empty parts are skipped so that no stray blank line is left. When both are empty the result
    // is empty, which make() takes as nothing to ask about.
    QStringList parts;
    if (!notesPart.isEmpty())
        parts << notesPart;
    if (!transcriptPart.isEmpty())
        parts << transcriptPart;
    return parts.join(QStringLiteral("\n\n"));
}

std::optional<QString> clean(const QString& answer) {
    QString text = answer.trimmed();
    // The text is trimmed beforehand, so a line break at the start of the answer does not leave an
    // empty first line.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            text.truncate(i);
            break;
        }
    }
    // The prefix goes before the marks, so that quotes behind it can be reached: Title: "Budget."
    // becomes "Budget." in its quotes, then Budget. without them, then Budget.
    for (const QString& prefix :
         {QStringLiteral("Title:"), QStringLiteral("Titre :"), QStringLiteral("Titre:")})
        if (text.startsWith(prefix))
            text.remove(0, prefix.size());
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    text = text.mid(begin, end - begin);
    // A question mark is kept, as it can belong to the title.
    while (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('!')) || text.endsWith(QChar(0x2026)))
        text.chop(1);
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = text.split(space, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    return words.mid(0, 8).join(QLatin1Char(' '));
}

QString fallback(const QDateTime& date) {
    const QDateTime local = date.toLocalTime();
    // Hours 0 to 4 are night, 5 to 11 morning, 12 to 17 afternoon, 18 to 21 evening, and 22 and 23
    // night again. The weekday is that of the local date, so 02:30 on a Tuesday gives "Tuesday
    // night séance".
    const int hour = local.time().hour();
    const char* part = hour <= 4    ? "night"
                       : hour <= 11 ? "morning"
                       : hour <= 17 ? "afternoon"
                       : hour <= 21 ? "evening"
                                    : "night";
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.dayName(local.date().dayOfWeek(), QLocale::LongFormat) + QLatin1Char(' ') +
           QString::fromLatin1(part) + QStringLiteral(" séance");
}

QCoro::Task<std::optional<QString>> make(QString transcript, QString notes, LanguageModel& model,
                                         Scheduler& scheduler) {
    if (!model.available())
        co_return std::nullopt;
    const QString body = material(transcript.trimmed(), notes.trimmed());
    if (body.isEmpty())
        co_return std::nullopt;

    // The first of the answer and the time limit decides; the other is dropped.
    auto once = Latch<std::optional<QString>>::make();
    // Each side shares ownership of the latch, so the one that comes late still has a latch to set
    // after make() has returned.
    const auto timer = scheduler.schedule(timeLimitMs, [once] { once->set(std::nullopt); });
    // Started without being awaited, so that the wait below can end on the timer. Everything is
    // passed as a parameter, not captured: the lambda object is gone after this statement, while
    // parameters live in the coroutine's frame. The model is held by reference and must outlive
    // even an answer that comes too late.
    [](LanguageModel& m, QString prompt,
       std::shared_ptr<Latch<std::optional<QString>>> latch) -> QCoro::Task<> {
        latch->set(co_await m.respond(instructions, prompt, 0.3, 32));
    }(model, QStringLiteral("Title this meeting.\n\n") + body, once);
    const std::optional<QString> answer = co_await once->wait();
    scheduler.cancel(timer);
    if (!answer)
        co_return std::nullopt;
    co_return clean(*answer);
}

} // namespace nolvar::SeanceTitle
