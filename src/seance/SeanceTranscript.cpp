/*
 * Renders a séance's lines as text and completes them with notes, names and voiceprints.
 * transcriptText() makes the rows, and liveTail() cuts its end from them. speakers() looks in a
 * given transcript for the "Them" prefix, and attachVoice() fills in a line after the fact, then
 * announces the change and schedules a snapshot.
 */
#include "seance/Seance.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace nolvar {

std::optional<QString> clockLabel(double seconds) {
    if (!std::isfinite(seconds))
        return std::nullopt;
    const double rounded = std::round(seconds);
    // Keeps the conversion below within qint64, whose limit is about 9.22e18.
    if (rounded >= 9.2e18 || rounded <= -9.2e18)
        return std::nullopt;
    const qint64 s = qint64(rounded);
    // Rounding comes first, so 59.6 gives "01:00" and not "00:60"; 3725.4 gives "1:02:05".
    if (s < 3600 && s > -3600)
        return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
}

QString Seance::transcriptText(bool voices) const {
    // One far-side line is enough to label the rows, even when m_system is null. A speaker's name,
    // where there is one, takes the place of the side.
    bool twoSided = m_system != nullptr;
    for (const Line& line : m_lines)
        twoSided = twoSided || isFarSide(line.label);
    QHash<QUuid, QString> names;
    if (voices && m_deps.audio)
        names = m_deps.audio->speakerNames(m_lines, twoSided);
    QStringList rows;
    rows.reserve(m_lines.size());
    for (const Line& line : m_lines) {
        // A time without a label (not finite, or too large) leaves the row without one.
        const auto label = clockLabel(line.at);
        QString row = label ? *label + QLatin1Char(' ') : QString();
        const auto name = names.constFind(line.id);
        if (name != names.constEnd())
            row += *name + QStringLiteral(": ") + line.text;
        else if (twoSided)
            row += sideOf(line.label) + QStringLiteral(": ") + line.text;
        else
            row += line.text;
        rows.append(row);
    }
    return rows.join(QLatin1Char('\n'));
}

std::optional<QString> Seance::liveTail() const {
    if (!m_state.is(State::Case::listening) || m_lines.isEmpty())
        return std::nullopt;
    const QString text = transcriptText(false);
    // The last 6000 user-perceived characters.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    int count = 0;
    qsizetype position = text.size();
    // Steps back from the end; a shorter text runs out of boundaries at 0 and is returned whole.
    while (count < 6000 && finder.toPreviousBoundary() >= 0) {
        position = finder.position();
        ++count;
    }
    return text.mid(position);
}

QList<Seance::Mark> Seance::markedNotes() const {
    const QStringList lines = NoteMarks::lines(m_notes);
    QList<Mark> marks;
    // Line i of the notes goes with mark i. What one list has beyond the other is ignored, as are
    // blank lines and marks without a time.
    for (qsizetype i = 0; i < lines.size() && i < m_noteMarks.size(); ++i) {
        const QString text = NoteMarks::trimmedOfSpaces(lines[i]);
        if (m_noteMarks[i].t && !text.isEmpty())
            marks.append({*m_noteMarks[i].t, text});
    }
    return marks;
}

std::optional<QMap<QString, QString>> Seance::speakers(const QString& transcript) const {
    QStringList names;
    for (const QString& guest : m_plannedGuests)
        if (!guest.trimmed().isEmpty())
            names.append(guest);
    // The guests share one entry: Ana and Bo give "Them" → "Ana, Bo". The space before "Them" is
    // the one that follows a row's time.
    if (names.isEmpty() || !transcript.contains(QStringLiteral(" Them: ")))
        return std::nullopt;
    return QMap<QString, QString>{{QStringLiteral("Them"), names.join(QStringLiteral(", "))}};
}

QCoro::Task<> Seance::attachVoice(Line line, QVector<float> samples) {
    const std::shared_ptr<SeanceAudio> audio = m_deps.audio;
    if (!audio)
        co_return;
    // The séance can be destroyed during the wait, so members are reached only through `self` once
    // it is checked. The line is then looked up by id, because the list may have changed; if it is
    // gone, the voiceprint is dropped.
    QPointer<Seance> self(this);
    const auto print = co_await audio->voiceprint(std::move(samples));
    if (!self || !print)
        co_return;
    // The line is most likely among the newest.
    QList<Line>& lines = self->m_lines;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].id == line.id) {
            lines[i].voice = *print;
            emit self->linesChanged();
            self->scheduleSnapshot();
            co_return;
        }
    }
}

} // namespace nolvar
