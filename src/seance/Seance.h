#pragma once

#include "client/APIError.h"
#include "client/Latch.h"
#include "client/Scheduler.h"
#include "seance/NoteMarks.h"
#include "seance/SeanceAudio.h"
#include "seance/SeanceError.h"
#include "seance/SeanceLanguage.h"
#include "seance/SeanceLine.h"
#include "seance/SeanceMark.h"
#include "seance/SeanceSnapshot.h"
#include "seance/SeanceState.h"
#include "session/CalendarPort.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

namespace nolvar {

class LanguageModel;
class Lexicon;
class NotificationCenter;

// The one controller of the séance in progress: what it holds, its start, results, stop, snapshot and send.
// Confined to the main thread.
class Seance : public QObject {
    Q_OBJECT
public:
    using State = SeanceState;
    using Line = SeanceLine;
    using Mark = SeanceMark;

    struct Dependencies {
        std::shared_ptr<SeanceAudio> audio;
        std::shared_ptr<Scheduler> scheduler = Scheduler::system();
        NotificationCenter* notifications = nullptr; // the shared centre when none
        CalendarPort* calendar = nullptr;            // no meetings when none
        Lexicon* lexicon = nullptr;                  // the shared lexicon when none
        std::shared_ptr<LanguageModel> titleModel;   // this computer's (unavailable) model when none
        // The snapshot file; the standard location when none.
        std::optional<QString> snapshotPath;
    };

    // Takes its settings and, when a kept séance is on disk, restores it as unsent content.
    explicit Seance(Dependencies dependencies, QObject* parent = nullptr);
    ~Seance() override;

    // Fields.
    State state() const { return m_state; }
    const QList<Line>& lines() const { return m_lines; }
    std::optional<QDateTime> startedAt() const { return m_startedAt; }
    double elapsed() const { return m_elapsed; }
    bool micDenied() const { return m_micDenied; }
    std::optional<QString> interrupted() const { return m_interrupted; }
    QString plannedTitle() const { return m_plannedTitle; }
    QString plannedUid() const { return m_plannedUid; }
    QStringList plannedGuests() const { return m_plannedGuests; }
    QList<CalendarPort::Invitee> plannedInvitees() const { return m_plannedInvitees; }
    QString typedTitle() const { return m_typedTitle; }
    QMap<QString, QString> previews() const { return m_previews; }
    QString notes() const { return m_notes; }
    QString participants() const { return m_participants; }
    bool captureSystemAudio() const { return m_captureSystemAudio; }
    SeanceLanguage language() const { return m_language; }
    bool toPersonal() const { return m_toPersonal; }
    double level() const { return m_level; }
    QList<NoteMarks::Stamp> noteMarks() const { return m_noteMarks; }
    bool hasSystemChannel() const { return m_system != nullptr; }

    void setPlannedTitle(const QString& title);
    void setPlannedUid(const QString& uid);
    void setPlannedGuests(const QStringList& guests);
    void setPlannedInvitees(const QList<CalendarPort::Invitee>& invitees);
    // Every assignment asks for a snapshot.
    void setTypedTitle(const QString& title);
    void setParticipants(const QString& participants);
    // Every assignment realigns the note stamps and asks for a snapshot.
    void setNotes(const QString& notes);
    // Every assignment writes the setting, also of the same value.
    void setCaptureSystemAudio(bool capture);
    void setLanguage(SeanceLanguage language);
    void setToPersonal(bool personal);

    // Idle (or failed with notes) and holding lines or notes that are not blank.
    bool hasUnsent() const;
    bool isFree() const;
    QString effectiveTitle() const;

    void plan(const QString& uid, const QString& title, const QStringList& guests,
              const QList<CalendarPort::Invitee>& invitees, bool call);

    QCoro::Task<> start(bool keepTitle);
    QCoro::Task<> stop();
    QCoro::Task<> teardown();
    void clear();

    // A channel's result, on the main thread.
    void acceptResult(const QString& label, const QString& text, bool isFinal, double start, double end);
    // The capture stopped by itself with this sentence.
    void captureStopped(const QString& sentence);

    // Transcript forms.
    QString transcriptText(bool voices) const;
    std::optional<QString> liveTail() const;
    QList<Mark> markedNotes() const;
    std::optional<QMap<QString, QString>> speakers(const QString& transcript) const;
    QCoro::Task<> attachVoice(Line line, QVector<float> samples);

    // Snapshot.
    void scheduleSnapshot();
    void saveSnapshot();
    // The app quits: what still waits for its delayed write, or for the end of a stop, is written now.
    void saveAtQuit();
    std::optional<QString> snapshotPath() const { return m_snapshotPath; }

    // The account signed in on this computer, none while nobody is. A séance belongs to the account it was
    // recorded for: while another account, or nobody, is signed in it is stopped, set aside beside the
    // snapshot and emptied here; when its account signs in again it comes back. One made before any
    // account was known goes to the first account that signs in.
    void setAccount(std::optional<QString> account);
    // Signed in, before the profile that names the account has come: what is recorded now becomes that
    // account's when it comes; should the session end first, it is kept apart, for no account.
    void setAccountUnknown();
    // The account the séance held belongs to; empty while none is known.
    const QString& owner() const { return m_owner; }

    // A séance kept apart on disk: recorded before its account was known, in a session that ended then.
    struct Apart {
        QString file;
        // When it was recorded (its start, else when it was written).
        QDateTime at;
        friend bool operator==(const Apart&, const Apart&) = default;
    };
    // The kept-apart séance the account signed in is asked about now. Each is found at a sign-in and asked
    // about in turn, only while the séance holds nothing, so that none is written over; none otherwise.
    const std::optional<Apart>& apartQuestion() const { return m_apartAsked; }
    // The answers to the question about `file`. Keep makes it the account's séance, unsent content, and
    // removes the file once that is written; false when it could not be (the file stays and is asked about
    // again). Delete removes the file. Put off leaves it for the next sign-in.
    bool keepApart(const QString& file);
    void deleteApart(const QString& file);
    void putOffApart(const QString& file);

    // Sending: the new entry's identifier (maybe empty), or why it failed.
    QCoro::Task<Result<QString>> send();
    static QCoro::Task<> requestSummary(QString id);
    // The body of the upload, from the séance as it is.
    JSON uploadBody(const QString& title) const;

signals:
    void stateChanged();
    void linesChanged();
    void previewsChanged();
    void notesChanged();
    void plannedChanged();
    void typedTitleChanged();
    void participantsChanged();
    void settingsChanged();
    void elapsedChanged();
    void levelChanged();
    void micDeniedChanged();
    void interruptedChanged();
    void startedAtChanged();
    // A séance set aside for its account could not be written to disk (it waits in memory alone), or one
    // kept apart could not be taken into the account: the sentence tells the user.
    void notKept(const QString& sentence);
    void apartQuestionChanged();

private:
    // A séance set aside that needs minding here: one not written yet, or one an upload carries.
    struct Aside {
        // Its file: where it is written, or an older copy of it while it is not.
        QString file;
        // The séance itself while it could not be written.
        std::optional<SeanceSnapshot::Kept> unwritten;
        // The generation of the upload carrying it; 0 for none.
        quint64 sending = 0;
        // Recorded while no account was known, in a session that ended: it goes to no account.
        bool apart = false;
    };

    void setState(State state);
    void setLines(QList<Line> lines);
    void setElapsed(double elapsed);
    void setLevel(double level);
    void setMicDenied(bool denied);
    void setInterrupted(std::optional<QString> sentence);
    void setStartedAt(std::optional<QDateTime> at);
    void restore();
    void adopt(const SeanceSnapshot::Kept& kept);
    // Lines, or notes that are not blank, whatever the state.
    bool holdsContent() const;
    // Brings the séance in line with the account signed in, once nothing records, stops or sends.
    void settleAccount();
    // What the snapshot keeps of the séance as it is.
    SeanceSnapshot::Kept keptNow() const;
    void changeAccount(std::optional<QString> account, bool pending);
    // Whether the séance held is the session's signed in now.
    bool ownsSession() const;
    // Writes the séance held to a waiting file of its owner's, or keeps it here when it cannot be written
    // (and says so), then empties the controller. `sending` names the upload that carries it.
    void putAside(quint64 sending = 0);
    // Tries again to write what waits in memory alone.
    void writeAsides();
    // An upload that a sign-out crossed has its reply: sent, its séance goes; else it waits for its account.
    void settleSend(quint64 sending, bool sent);
    // Takes back the séance waiting for the account signed in, or one that nobody has claimed.
    void bringBack();
    // Reads which séances were kept apart, at a sign-in; forgets them at a sign-out.
    void findApart();
    // Asks about the next one found, once the séance holds nothing.
    void updateApartQuestion();
    void forgetApart(const QString& file);
    void tick();
    void startTicker();
    void stopTicker();
    bool starting(quint64 generation) const { return m_generation == generation; }
    QCoro::Task<> failStart(SeanceFailure failure, quint64 generation);
    // Closes capture and channels and saves the snapshot, without giving up a start that is under way. While
    // one runs, another waits for its end.
    QCoro::Task<> teardownOwn();
    void endTeardown();
    SeanceChannel::ResultHandler handlerFor(const QString& label);
    NotificationCenter& notifications() const;
    CalendarPort& calendar() const;
    Lexicon& lexicon() const;

    Dependencies m_deps;
    std::optional<QString> m_snapshotPath;

    State m_state;
    QList<Line> m_lines;
    std::optional<QDateTime> m_startedAt;
    double m_elapsed = 0;
    bool m_micDenied = false;
    std::optional<QString> m_interrupted;
    QString m_plannedTitle;
    QString m_plannedUid;
    QStringList m_plannedGuests;
    QList<CalendarPort::Invitee> m_plannedInvitees;
    QString m_typedTitle;
    QMap<QString, QString> m_previews;
    QString m_notes;
    QString m_participants;
    bool m_captureSystemAudio = true;
    SeanceLanguage m_language = SeanceLanguage::french;
    bool m_toPersonal = false;
    double m_level = 0;
    QList<NoteMarks::Stamp> m_noteMarks;

    std::shared_ptr<SeanceChannel> m_mic;
    std::shared_ptr<SeanceChannel> m_system;
    std::unique_ptr<SeanceCapture> m_capture;
    std::optional<Scheduler::Handle> m_ticker;
    std::optional<Scheduler::Handle> m_snapshotWork;
    bool m_tearingDown = false;
    QList<std::shared_ptr<Latch<bool>>> m_teardownWaiters;
    // Bumped by every stop, teardown from outside and clear: a start that sees it move gives up.
    quint64 m_generation = 0;
    // Whom the séance belongs to, and who is signed in (known once the app has said; none for nobody).
    QString m_owner;
    bool m_followsAccount = false;
    std::optional<QString> m_account;
    // Signed in, the account not known yet.
    bool m_accountPending = false;
    // The séance held was recorded in a session that ended before its account was known.
    bool m_apart = false;
    QList<Aside> m_asides;
    // Kept-apart séances found at this sign-in and not yet answered or put off, and the one asked about.
    QList<Apart> m_apartFound;
    std::optional<Apart> m_apartAsked;
    // A sign-in or sign-out not yet settled: the last account's planned meeting goes, and the waiting
    // séance of the account signed in comes back.
    bool m_dropPlan = false;
    bool m_bringBackDue = false;
};

// The time label of a moment of a séance: "mm:ss" below an hour, else "h:mm:ss"; none for a time that is not
// a finite number or does not fit.
std::optional<QString> clockLabel(double seconds);

} // namespace nolvar
