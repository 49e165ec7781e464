#pragma once

#include "client/JSON.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace nolvar {

class AppModel;

// One correction of the recogniser: what it heard and what was meant.
struct Correction {
    QString heard;
    QString meant;
    friend bool operator==(const Correction&, const Correction&) = default;
};

// The words and corrections one space keeps on the service for speech recognition, in the service's order,
// duplicates kept. Each change is one POST whose reply is the whole dictionary again. It never touches this
// computer's own vocabulary (the séance's, which has no space). The lists are read for their tab and go with
// it; a change runs under the signed-in session and lands when the tab is gone.
class SpaceDictionary : public QObject {
    Q_OBJECT
public:
    SpaceDictionary(AppModel& app, QString space, QObject* parent = nullptr);

    const QStringList& words() const { return m_words; }
    const QList<Correction>& corrections() const { return m_corrections; }

    QCoro::Task<> load();
    // Each posts its one-element change; the reply replaces both lists, a failure shows its toast. True
    // when the service took the change.
    QCoro::Task<bool> addWord(QString word);
    QCoro::Task<bool> removeWord(QString word);
    QCoro::Task<bool> addCorrection(QString heard, QString meant);
    QCoro::Task<bool> removeCorrection(QString heard);

    // Replaces both lists with what a reply holds (lenient: a missing or malformed list is empty).
    void apply(const JSON& reply);
    static QStringList wordsOf(const JSON& reply);
    static QList<Correction> correctionsOf(const JSON& reply);

    static JSON addWordBody(const QString& word);
    static JSON removeWordBody(const QString& word);
    static JSON addCorrectionBody(const QString& heard, const QString& meant);
    static JSON removeCorrectionBody(const QString& heard);

signals:
    void changed();

private:
    static QCoro::Task<bool> post(QPointer<AppModel> app, QPointer<SpaceDictionary> model, QString space,
                                  JSON body, QString failed);

    AppModel& m_app;
    QString m_space;
    QStringList m_words;
    QList<Correction> m_corrections;
};

} // namespace nolvar
