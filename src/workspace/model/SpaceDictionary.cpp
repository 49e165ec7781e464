/*
 * Keeps a local copy of one space's words and corrections in step with the service, reading and
 * posting at a single path. A load and a change both end in apply, which rebuilds the two lists
 * from the reply and signals only when they differ. Each change method builds its body and failure
 * text, then hands them to the static post, which works on guarded pointers and copies so that it
 * can outlast the model.
 */
#include "workspace/model/SpaceDictionary.h"

#include "client/API.h"
#include "client/Reading.h"
#include "session/AppModel.h"

#include <cmath>

namespace nolvar {

namespace {

const QString path = QStringLiteral("/api/lexicon");

// An entry as text: a text unchanged, a boolean or a number as its text, anything else empty. A whole
// number is written as an integer however large (1000000000000000, not 1e+15); one beyond a 64-bit
// integer in the shortest decimal form.
QString entryText(const JSON& entry) {
    if (entry.isNumber()) {
        const double value = entry.numberValue();
        // The bound is 2 to the 63rd, and the strict comparison keeps the cast to qint64 in range.
        // 42.0 gives "42"; 1.5, NaN and infinity fail the test and go on to readText.
        if (std::trunc(value) == value && std::fabs(value) < 9223372036854775808.0)
            return QString::number(qint64(value));
    }
    return readText(entry);
}

// The element goes into a list of one under the key: {"add_words": ["Lagos"]}.
JSON oneElement(const QString& key, JSON element) {
    JSON body = JSON(JSONObject());
    JSONArray list;
    list.push_back(std::move(element));
    body.set(key, JSON(std::move(list)));
    return body;
}

} // namespace

SpaceDictionary::SpaceDictionary(AppModel& app, QString space, QObject* parent)
    : QObject(parent), m_app(app), m_space(std::move(space)) {}

QStringList SpaceDictionary::wordsOf(const JSON& reply) {
    QStringList words;
    if (!reply.isObject())
        return words;
    for (const JSON& entry : readList(reply.member(QStringLiteral("words"))))
        words.append(entryText(entry));
    return words;
}

QList<Correction> SpaceDictionary::correctionsOf(const JSON& reply) {
    QList<Correction> corrections;
    if (!reply.isObject())
        return corrections;
    for (const JSON& entry : readList(reply.member(QStringLiteral("corrections")))) {
        if (!entry.isObject()) {
            // An entry that isn't an object becomes an empty correction instead of being skipped,
            // so the list keeps the service's count and positions.
            corrections.append(Correction{});
            continue;
        }
        corrections.append(
            {entryText(entry.member(QStringLiteral("heard"))), entry.member(QStringLiteral("meant")).text()});
    }
    return corrections;
}

void SpaceDictionary::apply(const JSON& reply) {
    QStringList words = wordsOf(reply);
    QList<Correction> corrections = correctionsOf(reply);
    // An equal reply emits nothing. Otherwise both lists are replaced before changed() goes out,
    // so a slot never sees new words beside old corrections.
    if (words == m_words && corrections == m_corrections)
        return;
    m_words = std::move(words);
    m_corrections = std::move(corrections);
    emit changed();
}

JSON SpaceDictionary::addWordBody(const QString& word) {
    return oneElement(QStringLiteral("add_words"), word);
}

JSON SpaceDictionary::removeWordBody(const QString& word) {
    return oneElement(QStringLiteral("remove_words"), word);
}

JSON SpaceDictionary::addCorrectionBody(const QString& heard, const QString& meant) {
    return oneElement(QStringLiteral("add_corrections"),
                      JSON::object({{QStringLiteral("heard"), heard}, {QStringLiteral("meant"), meant}}));
}

// A correction is removed by what was heard alone, so the element is a bare text, not a pair.
JSON SpaceDictionary::removeCorrectionBody(const QString& heard) {
    return oneElement(QStringLiteral("remove_corrections"), heard);
}

QCoro::Task<> SpaceDictionary::load() {
    QPointer<SpaceDictionary> self(this);
    auto read = API(this).get(path, {}, m_space);
    const Result<JSON> reply = co_await std::move(read);
    // The model may be deleted during the read, so self is tested before any member is touched. A
    // failed read leaves the lists as they were.
    if (self && reply)
        apply(*reply);
}

// With the app already gone nothing is sent and the result is false. After the co_await only the
// model is used, and only if it is still there.
QCoro::Task<bool> SpaceDictionary::post(QPointer<AppModel> app, QPointer<SpaceDictionary> model,
                                        QString space, JSON body, QString failed) {
    if (!app)
        co_return false;
    Writes& writes = app->writes();
    auto call = writes.api().post(path, std::move(body), space);
    auto run = writes.run(std::move(failed), std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    if (model && reply)
        model->apply(*reply);
    // The caller learns whether the service took the change even when the model is gone and the
    // reply was not applied.
    co_return reply.ok();
}

QCoro::Task<bool> SpaceDictionary::addWord(QString word) {
    return post(&m_app, this, m_space, addWordBody(word),
                QStringLiteral("“%1” wasn't added to the dictionary.").arg(word));
}

QCoro::Task<bool> SpaceDictionary::removeWord(QString word) {
    return post(&m_app, this, m_space, removeWordBody(word),
                QStringLiteral("“%1” wasn't removed from the dictionary.").arg(word));
}

QCoro::Task<bool> SpaceDictionary::addCorrection(QString heard, QString meant) {
    return post(&m_app, this, m_space, addCorrectionBody(heard, meant),
                QStringLiteral("The correction of “%1” wasn't added.").arg(heard));
}

QCoro::Task<bool> SpaceDictionary::removeCorrection(QString heard) {
    return post(&m_app, this, m_space, removeCorrectionBody(heard),
                QStringLiteral("The correction of “%1” wasn't removed.").arg(heard));
}

} // namespace nolvar

#include "moc_SpaceDictionary.cpp"
