/*
 * Keeps the words and corrections that transcribed text is adjusted with, and a queue of changes
 * for the server. The constructor loads all three from settings; sync posts the queue from its
 * head and then fetches the lists, which applyReply compares, stores and announces. From them
 * rebuildRules derives regular expressions that apply runs over a text one after another, so it
 * has to run after each change to the words or corrections. Since sync suspends at its network
 * calls, it checks after each wait that the object still exists.
 */
#include "seance/Lexicon.h"

#include "client/API.h"
#include "client/Settings.h"
#include "client/TokenStore.h"

#include <QPointer>

namespace nolvar {

namespace {

QStringList stringList(const JSON& json) {
    QStringList out;
    for (const JSON& v : json.arrayValue())
        out << v.stringValue();
    return out;
}

// A JSON array of strings and nothing else.
std::optional<QStringList> strictStrings(const JSON& json) {
    if (!json.isArray())
        return std::nullopt;
    for (const JSON& v : json.arrayValue())
        if (!v.isString())
            return std::nullopt;
    return stringList(json);
}

// An array member, or a string member holding the text of an array.
JSON arrayMember(const JSON& reply, const QString& key) {
    const JSON member = reply.member(key);
    if (member.isArray())
        return member;
    if (member.isString()) {
        const JSON parsed = JSON::parse(member.stringValue());
        if (parsed.isArray())
            return parsed;
    }
    // Anything else reads as an empty array, so the loop in applyReply runs zero times and that
    // list ends up empty.
    return JSON::Array{};
}

// Letters without their diacritics.
QString folded(const QString& word) {
    // Form D splits an accented letter into its base and combining marks, the loop drops the
    // marks, and form C joins what is left: "Éloïse" becomes "Eloise". A letter without a
    // decomposition, such as "ø", stays as it is.
    const QString decomposed = word.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.normalized(QString::NormalizationForm_C);
}

// The lookarounds refuse a match that touches a letter or digit on either side: "ana" is found in
// "Ana, hello" but not in "Banana". Escaping makes characters such as "." or "+" stand for
// themselves.
QRegularExpression boundedLiteral(const QString& text) {
    return QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{N}])") + QRegularExpression::escape(text) +
                                  QStringLiteral("(?![\\p{L}\\p{N}])"),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

JSON Lexicon::Correction::toJSON() const {
    return JSON::object(
        {{"id", id.toString(QUuid::WithoutBraces).toUpper()}, {"heard", heard}, {"meant", meant}});
}

std::optional<Lexicon::Correction> Lexicon::Correction::fromJSON(const JSON& json) {
    const JSON id = json.member(QStringLiteral("id"));
    const JSON heard = json.member(QStringLiteral("heard"));
    const JSON meant = json.member(QStringLiteral("meant"));
    if (!id.isString() || !heard.isString() || !meant.isString())
        return std::nullopt;
    // fromString gives a null id for text that is not a UUID, so a damaged id rejects the entry.
    const QUuid uuid = QUuid::fromString(id.stringValue());
    if (uuid.isNull())
        return std::nullopt;
    return Correction{uuid, heard.stringValue(), meant.stringValue()};
}

// Writes all four lists even when they are empty, because fromJSON refuses an object that lacks
// one.
JSON Lexicon::Op::toJSON() const {
    JSON::Array corrections;
    for (const Wire& w : add_corrections)
        corrections.push_back(JSON::object({{"heard", w.heard}, {"meant", w.meant}}));
    return JSON::object({{"add_words", JSON::fromStrings(add_words)},
                         {"remove_words", JSON::fromStrings(remove_words)},
                         {"add_corrections", JSON(std::move(corrections))},
                         {"remove_corrections", JSON::fromStrings(remove_corrections)}});
}

std::optional<Lexicon::Op> Lexicon::Op::fromJSON(const JSON& json) {
    if (!json.isObject())
        return std::nullopt;
    const auto add = strictStrings(json.member(QStringLiteral("add_words")));
    const auto remove = strictStrings(json.member(QStringLiteral("remove_words")));
    const auto removeCorrections = strictStrings(json.member(QStringLiteral("remove_corrections")));
    const JSON addCorrections = json.member(QStringLiteral("add_corrections"));
    if (!add || !remove || !removeCorrections || !addCorrections.isArray())
        return std::nullopt;
    Op op{*add, *remove, {}, *removeCorrections};
    for (const JSON& w : addCorrections.arrayValue()) {
        const JSON heard = w.member(QStringLiteral("heard"));
        const JSON meant = w.member(QStringLiteral("meant"));
        if (!heard.isString() || !meant.isString())
            return std::nullopt;
        op.add_corrections.append({heard.stringValue(), meant.stringValue()});
    }
    return op;
}

Lexicon::Lexicon(QObject* parent) : QObject(parent) {
    m_words = settings::lexiconWords.read();
    const JSON corrections = JSON::parse(settings::lexiconCorrections.read());
    for (const JSON& item : corrections.arrayValue()) {
        const auto correction = Correction::fromJSON(item);
        // One bad entry drops the whole stored list rather than leaving part of it; the queue
        // below is treated the same way.
        if (!correction) {
            m_corrections.clear();
            break;
        }
        m_corrections.append(*correction);
    }
    const JSON pending = JSON::parse(settings::lexiconPending.read());
    for (const JSON& item : pending.arrayValue()) {
        const auto op = Op::fromJSON(item);
        if (!op) {
            m_pending.clear();
            break;
        }
        m_pending.append(*op);
    }
    rebuildRules();
}

// The first call creates the object as a child of the application, which deletes it, so the
// application must exist before that call and the reference must not outlive it.
Lexicon& Lexicon::shared() {
    static Lexicon* lexicon = new Lexicon(QCoreApplication::instance());
    return *lexicon;
}

void Lexicon::rebuildRules() {
    QList<Rule> rules;
    for (const Correction& c : m_corrections) {
        // An empty heard text would match between every two characters.
        if (c.heard.isEmpty())
            continue;
        QRegularExpression pattern = boundedLiteral(c.heard);
        if (pattern.isValid())
            rules.append({pattern, c.meant});
    }
    for (const QString& word : m_words) {
        if (word.isEmpty())
            continue;
        QRegularExpression pattern = boundedLiteral(word);
        if (pattern.isValid())
            rules.append({pattern, word});
        // The word "Chloé" gives two rules: one finds "chloé" in any case, the other finds
        // "chloe", and both put "Chloé". A word without diacritics equals its folded form and gets
        // one rule.
        const QString plain = folded(word);
        if (plain != word && !plain.isEmpty()) {
            QRegularExpression foldedPattern = boundedLiteral(plain);
            if (foldedPattern.isValid())
                rules.append({foldedPattern, word});
        }
    }
    m_rules = std::move(rules);
}

QString Lexicon::apply(const QString& text) const {
    if (text.isEmpty() || m_rules.isEmpty())
        return text;
    // Each rule works on the result of the one before, so a word's spelling is also restored
    // inside text that a correction has just put in.
    QString current = text;
    for (const Rule& rule : m_rules) {
        // The replacement goes in literally: no back-references.
        QString out;
        // End of the previous match. With "see chloe now" and a match at 4 to 9, out takes "see ",
        // then the replacement, and after the loop " now".
        qsizetype last = 0;
        auto it = rule.pattern.globalMatch(current);
        if (!it.hasNext())
            continue;
        while (it.hasNext()) {
            const auto match = it.next();
            out += QStringView(current).mid(last, match.capturedStart() - last);
            out += rule.replacement;
            last = match.capturedEnd();
        }
        out += QStringView(current).mid(last);
        current = std::move(out);
    }
    return current;
}

std::optional<QStringList> Lexicon::analysisContext() const {
    if (m_words.isEmpty())
        return std::nullopt;
    return m_words;
}

void Lexicon::setSyncing(bool on) {
    if (m_syncing == on)
        return;
    m_syncing = on;
    emit syncingChanged();
}

void Lexicon::storePending() {
    JSON::Array items;
    for (const Op& op : m_pending)
        items.push_back(op.toJSON());
    const QByteArray bytes = JSON(std::move(items)).encoded();
    if (bytes == "null")
        settings::lexiconPending.remove();
    else
        settings::lexiconPending.write(bytes);
}

QCoro::Task<> Lexicon::sync() {
    if (m_syncing)
        co_return;
    QPointer<Lexicon> self(this);
    const auto token = co_await API::tokenStore().read(TokenStore::deviceTokenKey);
    // Asked again because another sync may have started while the token was being read; two of
    // them would post the same head of the queue.
    if (!self || !token || self->m_syncing)
        co_return;
    self->setSyncing(true);
    const API api(this);
    while (self && !self->m_pending.isEmpty()) {
        const QString path = QStringLiteral("/api/lexicon");
        const JSON body = self->m_pending.constFirst().toJSON();
        const auto reply = co_await api.post(path, body);
        if (!self)
            co_return;
        // A status from 400 to 499 other than 401 means the server turned down this very change,
        // so it is dropped and the queue moves on. A 401, a 500 or a cancelled call keeps it and
        // ends the run.
        const bool refused =
            !reply.ok() && !reply.cancelled() && reply.error().kind() == APIError::Case::message &&
            reply.error().status() >= 400 && reply.error().status() <= 499 && reply.error().status() != 401;
        if (!reply.ok() && !refused) {
            self->setSyncing(false);
            co_return;
        }
        // Removed and stored after the answer, so a change whose answer never arrived is sent
        // again by a later sync.
        self->m_pending.removeFirst();
        self->storePending();
    }
    if (!self)
        co_return;
    const QString path = QStringLiteral("/api/lexicon");
    const auto reply = co_await api.get(path);
    if (!self)
        co_return;
    // With a change still queued, the fetched lists would lack it, so they are not taken.
    if (reply.ok() && self->m_pending.isEmpty())
        self->applyReply(*reply);
    self->setSyncing(false);
}

void Lexicon::applyReply(const JSON& reply) {
    QStringList words;
    const JSON wordList = arrayMember(reply, QStringLiteral("words"));
    for (const JSON& v : wordList.arrayValue()) {
        const QString text = v.text();
        if (!text.isEmpty())
            words << text;
    }
    QList<Correction> corrections;
    const JSON correctionList = arrayMember(reply, QStringLiteral("corrections"));
    for (const JSON& v : correctionList.arrayValue()) {
        const QString heard = v.member(QStringLiteral("heard")).text();
        const QString meant = v.member(QStringLiteral("meant")).text();
        // A known pair keeps its id. A fresh id would make the correction compare as different,
        // and each fetch would then announce a change of corrections.
        const auto same =
            std::find_if(m_corrections.cbegin(), m_corrections.cend(),
                         [&](const Correction& c) { return c.heard == heard && c.meant == meant; });
        corrections.append(same != m_corrections.cend() ? *same
                                                        : Correction{QUuid::createUuid(), heard, meant});
    }
    if (words != m_words) {
        m_words = words;
        emit wordsChanged();
    }
    if (corrections != m_corrections) {
        m_corrections = corrections;
        emit correctionsChanged();
    }
    settings::lexiconWords.write(m_words);
    JSON::Array items;
    for (const Correction& c : m_corrections)
        items.push_back(c.toJSON());
    const QByteArray bytes = JSON(std::move(items)).encoded();
    if (bytes == "null")
        settings::lexiconCorrections.remove();
    else
        settings::lexiconCorrections.write(bytes);
    rebuildRules();
}

// Hashes the same three fields that equality compares, so equal corrections have equal hashes.
size_t qHash(const Lexicon::Correction& c, size_t seed) noexcept {
    return qHashMulti(seed, c.id, c.heard, c.meant);
}
size_t qHash(const Lexicon::Wire& w, size_t seed) noexcept {
    return qHashMulti(seed, w.heard, w.meant);
}

} // namespace nolvar

#include "moc_Lexicon.cpp"
