/*
 * Answers every request for a picture description with none, since the availability check is fixed
 * to false, and holds the clean-up rules for a title and description.
 */
#include "keep/Seeing.h"

namespace nolvar {

namespace {

// Blanks inside the text stay. With `stops`, " A chart.. " becomes "A chart"; an all-blank text
// moves `start` up to `end` and gives an empty string.
QString trimmedOf(const QString& text, bool stops) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [stops](QChar c) { return c.isSpace() || (stops && c == u'.'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

bool Seeing::available() {
    return false;
}

void Seeing::prewarm() {
    if (!available())
        return;
}

QCoro::Task<std::optional<Seeing::Result>> Seeing::describe(QImage, QString, QStringList, QString,
                                                            BrowserPage::Result) {
    // Without a model there is nothing to ask; the keep goes on at once.
    co_return std::nullopt;
}

std::optional<Seeing::Result> Seeing::cleaned(const QString& title, const QString& description) {
    const QString text = trimmedOf(description, false);
    if (text.isEmpty())
        return std::nullopt;
    // Trimming comes before the cut, so leading blanks don't use up the limit.
    return Result{trimmedOf(title, true).left(maxTitle), text.left(maxDescription)};
}

} // namespace nolvar
