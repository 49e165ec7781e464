#pragma once

#include "brain/Memory.h"
#include "brain/TextFile.h"
#include "client/API.h"
#include "client/Card.h"
#include "client/JSON.h"
#include "client/Scheduler.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace nolvar {

class AppModel;

// The state of one entry's page and the requests that change it. Each correction goes through the app's
// EntrySaves, which sends one key with PATCH /api/brain/<id>, one at a time for each part: the entry shows
// a value from when it is handed in, a success reloads the whole reply, a failure is a danger toast and
// shows what the service holds again. Changes run under the session's writes, so they finish when the page is
// gone; reads (the entry, its poll, the cards, an export) end with this model. While the summary is pending
// the entry is loaded again every 4 s. Every public call starts a private task that checks this model is
// still there after each wait. Main thread only.
class EntryModel : public QObject {
    Q_OBJECT
public:
    static constexpr int pollMs = 4000;
    static constexpr int summarizeTimeout = 300;
    static constexpr int quoteLightMs = 80;
    static constexpr int quoteHoldMs = 2400;

    // `clock` runs the summary poll and the quote highlight; tests pass a manual one.
    EntryModel(AppModel& app, QString id, std::shared_ptr<Scheduler> clock = Scheduler::system(),
               QObject* parent = nullptr);
    ~EntryModel() override;

    const QString& id() const { return m_id; }
    AppModel& app() const { return m_app; }
    // The whole reply of the last successful load; null until then.
    const JSON& data() const { return m_data; }
    bool loaded() const { return !m_data.isNull(); }
    // The sentence of the last failed load; cleared by every successful one.
    const std::optional<QString>& failed() const { return m_failed; }
    Memory memory() const { return Memory::from(m_data["memory"]); }
    bool pending() const;
    bool canWrite() const;
    bool mine() const;
    bool drawn() const;
    JSON share() const { return m_data["share"]; }
    bool hasLink() const { return !share().isNull(); }
    QList<JSON> tasks() const;
    QList<JSON> voices() const;
    QList<JSON> trail() const;
    QList<JSON> related() const;
    QString author() const { return m_data["author"].text(); }
    // The profile's workspace is where a move goes, or the personal space; none when no move is offered.
    std::optional<bool> moveToWorkspace() const;

    const QString& dialog() const { return m_dialog; }
    void setDialog(const QString& dialog);
    const std::optional<QList<Card>>& cards() const { return m_cards; }
    const QString& busy() const { return m_busy; }
    bool summarizing() const { return m_summarizing; }
    const std::optional<QString>& ticked() const { return m_ticked; }
    const std::optional<qint64>& lit() const { return m_lit; }
    bool showTranscript() const { return m_showTranscript; }
    void setShowTranscript(bool show);
    bool editingAnalysis() const { return m_editingAnalysis; }
    void setEditingAnalysis(bool editing);
    bool editingPeople() const { return m_editingPeople; }
    void setEditingPeople(bool editing);
    bool sharing() const { return m_sharing; }
    // A downloaded export waiting for the save dialog.
    const std::optional<TextFile>& exportFile() const { return m_exportFile; }
    void clearExportFile();

    // GET /api/brain/<id>; when loads overlap, the last to finish wins. Nothing for an empty id.
    void load();
    // PATCH /api/brain/<id> {key: value}; reloads on success.
    void saveKey(const QString& key, const JSON& value);
    // An empty title sends nothing.
    void saveTitle(const QString& title);
    void saveMeetingDate(const QString& day, const QString& shown);
    // POST /summarize with its long timeout; clears the follow-up cards and reloads on success.
    void summarize();
    // Closes an open task or reopens a done one, then reloads and says so, with Undo when offered.
    void tick(const JSON& task);
    void move(bool toWorkspace);
    void archive(bool wasArchived);
    void loadCards();
    // A follow-up card's decision, as its card reports it: kept so that the card shows it when it is
    // drawn again. Nothing for a card that is not in the list or when nothing changed.
    void settleCard(const QString& cardId, const QString& state, const QString& receipt,
                    const QString& undoId);
    // The voices block's name action: true when the name was saved.
    QCoro::Task<bool> nameVoice(QString voice, QString name);
    // Opens the transcript and lights the line after a moment; it goes out 2.4 s later.
    void openQuote(qint64 line);

    // The dialogs' requests; each reports its end through its signal.
    void saveShare(const QString& visibility, bool transcript, const QString& expires);
    void removeLink();
    void replaceWord(const QString& find, const QString& by, bool dictionary);
    void deleteEntry();
    // An "export:S:T:F" request: closes the dialog, downloads the file and holds it for the save dialog.
    void exportEntry(const QString& request);

signals:
    void dataChanged();
    void failedChanged();
    void dialogChanged();
    void cardsChanged();
    void cardSettled(const QString& cardId);
    void busyChanged();
    void summarizingChanged();
    void tickedChanged();
    void litChanged();
    void showTranscriptChanged();
    void editingChanged();
    void sharingChanged();
    void exportFileChanged();
    void shareSaved(bool ok);
    void linkRemoved(bool ok);
    void replaced(bool ok);
    void deleted(bool ok);

private:
    QCoro::Task<> loadTask();
    QCoro::Task<> pollTask();
    QCoro::Task<> summarizeTask();
    QCoro::Task<> tickTask(JSON task);
    // Reloads the task after a tick and lets go of the tick.
    QCoro::Task<> reloadTicked();
    QCoro::Task<> moveTask(bool toWorkspace);
    QCoro::Task<> archiveTask(bool wasArchived);
    QCoro::Task<> cardsTask();
    QCoro::Task<> shareTask(JSON body);
    QCoro::Task<> removeLinkTask();
    QCoro::Task<> replaceTask(JSON body, bool dictionary);
    // `sentence` with the entry's title in place of %1, for a failure's toast.
    QString failedAbout(const QString& sentence) const;
    QCoro::Task<> deleteTask();
    QCoro::Task<> exportTask(QString request);
    QString path(const QString& tail = {}) const;
    // The reply of a read begun when `readAt` saves of the entry had landed.
    void setServed(const JSON& served, quint64 readAt);
    // The last reply with the saves under way in place.
    void setData(const JSON& data);
    void setFailed(const std::optional<QString>& failed);
    void setBusy(const QString& busy);
    void setSummarizing(bool summarizing);
    void setTicked(const std::optional<QString>& ticked);
    void setLit(const std::optional<qint64>& lit);
    void setSharing(bool sharing);
    void followPending();
    void tickStarted(const JSON& task, bool done);
    static QString tickText(bool done, const QString& title);
    static QString spaceName(bool toWorkspace);
    QString movedText(bool toWorkspace) const;
    QString archivePath(bool wasArchived) const;
    static QString archivedText(bool wasArchived);
    QString exportTitle() const;

    AppModel& m_app;
    QString m_id;
    std::shared_ptr<Scheduler> m_clock;
    API m_api;
    // The last reply as the service gave it, and the saves landed when its read began.
    JSON m_served;
    quint64 m_servedAt = 0;
    JSON m_data;
    std::optional<QString> m_failed;
    QString m_dialog;
    std::optional<QList<Card>> m_cards;
    QString m_busy;
    bool m_summarizing = false;
    std::optional<QString> m_ticked;
    std::optional<qint64> m_lit;
    bool m_showTranscript = false;
    bool m_editingAnalysis = false;
    bool m_editingPeople = false;
    bool m_sharing = false;
    std::optional<TextFile> m_exportFile;
    std::optional<Scheduler::Handle> m_poll;
    std::optional<Scheduler::Handle> m_light;
    std::optional<Scheduler::Handle> m_unlight;
};

} // namespace nolvar
