#pragma once

#include "client/JSON.h"

#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace nolvar {

// The user's personal vocabulary on this computer: words and heard-to-meant corrections mirrored from the
// service, applied to every transcription result of a séance.
class Lexicon : public QObject {
    Q_OBJECT
public:
    struct Correction {
        QUuid id;
        QString heard;
        QString meant;
        JSON toJSON() const;
        static std::optional<Correction> fromJSON(const JSON& json);
        friend bool operator==(const Correction&, const Correction&) = default;
    };
    // A correction as it travels in a queued change.
    struct Wire {
        QString heard;
        QString meant;
        friend bool operator==(const Wire&, const Wire&) = default;
    };
    // One queued change.
    struct Op {
        QStringList add_words;
        QStringList remove_words;
        QList<Wire> add_corrections;
        QStringList remove_corrections;
        JSON toJSON() const;
        // All four keys are required.
        static std::optional<Op> fromJSON(const JSON& json);
        friend bool operator==(const Op&, const Op&) = default;
    };

    // Reads "lexicon.words", "lexicon.corrections" and "lexicon.pending".
    explicit Lexicon(QObject* parent = nullptr);
    static Lexicon& shared();

    QStringList words() const { return m_words; }
    QList<Correction> corrections() const { return m_corrections; }
    QList<Op> pending() const { return m_pending; }
    bool syncing() const { return m_syncing; }

    // Every rule in turn: corrections first, then each word and its form without diacritics.
    QString apply(const QString& text) const;
    // The words for the recogniser's context; none without words.
    std::optional<QStringList> analysisContext() const;

    // Sends the queued changes one by one, then fetches and applies the lists; signed out, nothing.
    QCoro::Task<> sync();
    // Takes the lists of a GET /api/lexicon reply and stores them.
    void applyReply(const JSON& reply);

signals:
    void wordsChanged();
    void correctionsChanged();
    void syncingChanged();

private:
    struct Rule {
        QRegularExpression pattern;
        QString replacement;
    };
    void rebuildRules();
    void storePending();
    void setSyncing(bool on);

    QStringList m_words;
    QList<Correction> m_corrections;
    QList<Op> m_pending;
    bool m_syncing = false;
    QList<Rule> m_rules;
};

size_t qHash(const Lexicon::Correction& c, size_t seed = 0) noexcept;
size_t qHash(const Lexicon::Wire& w, size_t seed = 0) noexcept;

} // namespace nolvar
