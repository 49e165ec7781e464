#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace nolvar {

class LanguageModel;
class Scheduler;

// The title of a séance that has none of its own: asked of the on-device model, else made from the date.
namespace SeanceTitle {

inline constexpr int timeLimitMs = 8000;

// The model's title for the transcript (line texts joined by line feeds) and the notes, within 8 s; none when
// the model is unavailable, there is nothing to read, it fails or is late, or its answer cleans to nothing.
QCoro::Task<std::optional<QString>> make(QString transcript, QString notes, LanguageModel& model,
                                         Scheduler& scheduler);
// "<Weekday> <night|morning|afternoon|evening> séance", the weekday in English, in the local zone.
QString fallback(const QDateTime& date);

// At most 800 characters of notes and 4000 in all, a long transcript cut in its middle.
QString material(const QString& transcript, const QString& notes);
// The first line of an answer without its prefix, quotes and final marks, at most eight words.
std::optional<QString> clean(const QString& answer);

} // namespace SeanceTitle

} // namespace nolvar
