/*
 * Runs one recording session from the microphone request to a transcript that waits to be sent.
 * While start opens the channels and the capture, m_generation tells it after each wait whether a
 * stop or clear has overtaken it. The channels then deliver text to acceptResult, a ticker updates
 * time and level, and stop tears everything down before returning to idle. Lines and notes are
 * saved to a snapshot shortly after they change and again at teardown. When the account changes,
 * settleAccount keeps the session, sets it aside for its owner or brings back one that was
 * waiting.
 */
#include "seance/Seance.h"

#include "client/Settings.h"
#include "platform/NotificationCenter.h"
#include "platform/sound/LanguageModel.h"
#include "seance/Lexicon.h"
#include "seance/Nudges.h"
#include "seance/SeanceSnapshot.h"
#include "seance/SeanceTitle.h"

#include <QCoreApplication>
#include <QFile>

namespace nolvar {

namespace {

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace

Seance::Seance(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    if (!m_deps.scheduler)
        m_deps.scheduler = Scheduler::system();
    if (!m_deps.titleModel)
        m_deps.titleModel = LanguageModel::system();
    m_snapshotPath = m_deps.snapshotPath ? m_deps.snapshotPath : SeanceSnapshot::url();
    m_captureSystemAudio = settings::captureSystemAudio.read();
    // A language the user picked stays; else French where this computer has a French model.
    m_language =
        storedSeanceLanguage(QVariant(settings::seanceLanguage.read()),
                             !m_deps.audio || m_deps.audio->transcribes(rawValue(SeanceLanguage::french)));
    // Comes last because adopt goes through setters that schedule a save, which needs the
    // scheduler and the path chosen above.
    restore();
}

Seance::~Seance() {
    // Wakes the coroutines that wait for a teardown to end; with the object gone, nothing else
    // would.
    endTeardown();
    if (m_ticker)
        m_deps.scheduler->cancel(*m_ticker);
    if (m_snapshotWork)
        m_deps.scheduler->cancel(*m_snapshotWork);
}

NotificationCenter& Seance::notifications() const {
    return m_deps.notifications ? *m_deps.notifications : NotificationCenter::shared();
}

CalendarPort& Seance::calendar() const {
    // The app hands in its one calendar; without one, no meeting is ever current.
    static CalendarPort none;
    return m_deps.calendar ? *m_deps.calendar : none;
}

Lexicon& Seance::lexicon() const {
    return m_deps.lexicon ? *m_deps.lexicon : Lexicon::shared();
}

// ---------------------------------------------------------------------------------------------------------
// Fields

void Seance::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
    updateApartQuestion();
}

void Seance::setLines(QList<Line> lines) {
    m_lines = std::move(lines);
    emit linesChanged();
    updateApartQuestion();
}

void Seance::setElapsed(double elapsed) {
    if (m_elapsed == elapsed)
        return;
    m_elapsed = elapsed;
    emit elapsedChanged();
}

void Seance::setLevel(double level) {
    if (m_level == level)
        return;
    m_level = level;
    emit levelChanged();
}

void Seance::setMicDenied(bool denied) {
    if (m_micDenied == denied)
        return;
    m_micDenied = denied;
    emit micDeniedChanged();
}

void Seance::setInterrupted(std::optional<QString> sentence) {
    if (m_interrupted == sentence)
        return;
    m_interrupted = std::move(sentence);
    emit interruptedChanged();
}

void Seance::setStartedAt(std::optional<QDateTime> at) {
    if (m_startedAt == at)
        return;
    m_startedAt = std::move(at);
    emit startedAtChanged();
}

void Seance::setPlannedTitle(const QString& title) {
    if (m_plannedTitle == title)
        return;
    m_plannedTitle = title;
    emit plannedChanged();
}

void Seance::setPlannedUid(const QString& uid) {
    if (m_plannedUid == uid)
        return;
    m_plannedUid = uid;
    emit plannedChanged();
}

void Seance::setPlannedGuests(const QStringList& guests) {
    if (m_plannedGuests == guests)
        return;
    m_plannedGuests = guests;
    emit plannedChanged();
}

void Seance::setPlannedInvitees(const QList<CalendarPort::Invitee>& invitees) {
    if (m_plannedInvitees == invitees)
        return;
    m_plannedInvitees = invitees;
    emit plannedChanged();
}

void Seance::setTypedTitle(const QString& title) {
    if (m_typedTitle != title) {
        m_typedTitle = title;
        emit typedTitleChanged();
    }
    scheduleSnapshot();
}

void Seance::setParticipants(const QString& participants) {
    if (m_participants != participants) {
        m_participants = participants;
        emit participantsChanged();
    }
    scheduleSnapshot();
}

void Seance::setNotes(const QString& notes) {
    // Lines typed while listening are stamped with the elapsed time: a new line written at 12.4 s
    // gets 12.4. In other states new lines stay without a time.
    const std::optional<double> time =
        m_state.is(State::Case::listening) ? std::optional<double>(m_elapsed) : std::nullopt;
    // Has to run before m_notes is replaced, since it compares the old text with the new one to
    // move the stamps along.
    m_noteMarks = NoteMarks::realign(m_noteMarks, m_notes, notes, time);
    if (m_notes != notes) {
        m_notes = notes;
        emit notesChanged();
        updateApartQuestion();
    }
    scheduleSnapshot();
}

void Seance::setCaptureSystemAudio(bool capture) {
    settings::captureSystemAudio.write(capture);
    if (m_captureSystemAudio == capture)
        return;
    m_captureSystemAudio = capture;
    emit settingsChanged();
}

void Seance::setLanguage(SeanceLanguage language) {
    // Written even when the language is already current: that one may be a mere default, and
    // picking it makes it the user's stored choice.
    settings::seanceLanguage.write(rawValue(language));
    if (m_language == language)
        return;
    m_language = language;
    emit settingsChanged();
}

void Seance::setToPersonal(bool personal) {
    if (m_toPersonal == personal)
        return;
    m_toPersonal = personal;
    emit settingsChanged();
}

bool Seance::hasUnsent() const {
    // Notes typed while a start was failing are kept as well: nothing may start over them.
    if (m_state.is(State::Case::failed))
        return !isBlank(m_notes);
    return m_state.is(State::Case::idle) && (!m_lines.isEmpty() || !isBlank(m_notes));
}

bool Seance::isFree() const {
    // Unlike hasUnsent, this looks at lines alone when idle, so a session holding just notes
    // counts as free.
    return (m_state.is(State::Case::idle) && m_lines.isEmpty()) || m_state.is(State::Case::failed);
}

QString Seance::effectiveTitle() const {
    const QString typed = m_typedTitle.trimmed();
    if (!typed.isEmpty())
        return typed;
    const QString planned = m_plannedTitle.trimmed();
    if (!planned.isEmpty())
        return planned;
    return SeanceTitle::fallback(m_startedAt.value_or(m_deps.scheduler->now()));
}

void Seance::plan(const QString& uid, const QString& title, const QStringList& guests,
                  const QList<CalendarPort::Invitee>& invitees, bool call) {
    // A plan must not rename a session that is running or still holds unsent content, so such a
    // call does nothing.
    if (m_state.is(State::Case::listening) || m_state.is(State::Case::preparing) || hasUnsent())
        return;
    setPlannedUid(uid);
    setPlannedTitle(title);
    setPlannedGuests(guests);
    setPlannedInvitees(invitees);
    setCaptureSystemAudio(call);
    // Names already entered by hand are left alone; the guests fill an empty field.
    if (isBlank(m_participants))
        setParticipants(guests.join(QStringLiteral(", ")));
}

void Seance::restore() {
    if (!m_snapshotPath)
        return;
    if (const auto kept = SeanceSnapshot::load(*m_snapshotPath))
        adopt(*kept);
}

// The order matters for the marks: setNotes realigns them against the previous text, so the stored
// marks are put in after it and replace that result. The setters also schedule a save, which
// writes the adopted session back to the snapshot.
void Seance::adopt(const SeanceSnapshot::Kept& kept) {
    m_owner = kept.account;
    m_apart = false;
    setLines(kept.lines);
    setNotes(kept.notes);
    setStartedAt(kept.startedAt);
    m_noteMarks = kept.marks;
    setTypedTitle(kept.typed);
    setPlannedTitle(kept.title);
    setPlannedUid(kept.uid);
    setPlannedGuests(kept.guests);
    setPlannedInvitees(kept.invitees);
    setParticipants(kept.participants);
    // Elapsed time is not part of what is kept, so the last line's time stands in for it.
    setElapsed(m_lines.isEmpty() ? 0 : m_lines.constLast().at);
}

// ---------------------------------------------------------------------------------------------------------
// Accounts

bool Seance::holdsContent() const {
    return !m_lines.isEmpty() || !isBlank(m_notes);
}

void Seance::setAccount(std::optional<QString> account) {
    changeAccount(std::move(account), false);
}

void Seance::setAccountUnknown() {
    changeAccount(std::nullopt, true);
}

// An account with pending false means signed in, no account with pending false means signed out,
// and pending true means a session whose account is not known yet. Content is given its owner from
// the old values before the new ones are stored, and then settleAccount acts on the result.
void Seance::changeAccount(std::optional<QString> account, bool pending) {
    if (m_followsAccount && m_account == account && m_accountPending == pending)
        return;
    // The account of a session stays known to its end: a profile that goes as the session ends says nothing.
    if (pending && m_followsAccount && m_account)
        return;
    // What was recorded or typed while an account was signed in is that account's; what was recorded
    // before the profile named it is the account's the profile names, or nobody's once that session ended.
    if (m_followsAccount && m_owner.isEmpty() && !m_apart &&
        (holdsContent() || !m_state.is(State::Case::idle))) {
        // Three cases: the account being left owns the content; else the one just named does, so a
        // recording begun while pending goes to "a" when "a" arrives; else the pending session
        // ended without a name and the content is kept apart.
        if (m_account)
            m_owner = *m_account;
        else if (m_accountPending && account)
            m_owner = *account;
        else if (m_accountPending && !pending)
            m_apart = true;
    }
    // A plan made while the account was pending survives when that account is named; any other
    // change drops it. The flag adds up over calls because settleAccount may return before it can
    // act on it.
    m_dropPlan = m_dropPlan || (m_followsAccount && !(m_accountPending && account));
    m_bringBackDue = !pending;
    m_followsAccount = true;
    // Compared before m_account is overwritten, or a sign-in could no longer be told from a
    // repeated call.
    const bool signedIn = account && account != m_account;
    m_account = std::move(account);
    m_accountPending = pending;
    settleAccount();
    // What was kept apart is asked about at each sign-in, until the user has answered.
    if (signedIn)
        findApart();
    else if (!m_account)
        m_apartFound.clear();
    updateApartQuestion();
}

// Signed out, nothing is owned. While the account is pending, content without an owner is; signed
// in, content without an owner or with this account as owner is.
bool Seance::ownsSession() const {
    if (m_apart)
        return false;
    if (m_accountPending)
        return m_owner.isEmpty();
    return m_account && (m_owner.isEmpty() || m_owner == *m_account);
}

void Seance::settleAccount() {
    if (!m_followsAccount)
        return;
    using C = State::Case;
    // Each pass is also another chance to write what an earlier attempt left in memory.
    writeAsides();
    const bool own = ownsSession();
    if (m_state.is(C::preparing) || m_state.is(C::listening)) {
        if (!own) {
            // Stopped, it comes back here to be set aside.
            stop();
            return;
        }
        if (m_account)
            m_owner = *m_account;
        // A session that goes on keeps its plan, and nothing may be brought back over it.
        m_dropPlan = m_bringBackDue = false;
        return;
    }
    // A stop settles when it ends: its channels' last lines are still coming.
    if (m_state.is(C::finishing))
        return;
    // An upload under way goes on, but the séance it carries leaves the screen at once.
    if (m_state.is(C::saving)) {
        if (own)
            return;
        // The generation serves as the upload's number, by which settleSend finds this entry
        // later. It is passed by value, so the increase in clear does not alter it.
        putAside(m_generation);
    }
    if (holdsContent() && own) {
        if (m_account)
            m_owner = *m_account;
        m_dropPlan = m_bringBackDue = false;
        return;
    }
    if (holdsContent())
        putAside();
    else if (m_dropPlan)
        // Nothing of the last account's planned meeting stays for the next one.
        clear();
    m_dropPlan = false;
    // The flag is taken down as it is read, so one account change brings back at most one séance,
    // however often this runs.
    if (std::exchange(m_bringBackDue, false) && m_account)
        bringBack();
}

void Seance::putAside(quint64 sending) {
    // Copied first, because clear at the end wipes the fields that keptNow reads.
    Aside aside{QString(), keptNow(), sending, m_apart};
    if (m_snapshotPath) {
        const QString file = m_apart ? SeanceSnapshot::apartPath(*m_snapshotPath)
                                     : SeanceSnapshot::asidePath(*m_snapshotPath, m_owner);
        // The main snapshot is removed after the new file has been written, so the content is on
        // disk throughout.
        if (SeanceSnapshot::write(*aside.unwritten, file)) {
            SeanceSnapshot::remove(*m_snapshotPath);
            aside.file = file;
            aside.unwritten.reset();
        } else if (QFile::exists(*m_snapshotPath) && QFile::rename(*m_snapshotPath, file)) {
            // Its last snapshot waits in its place, should the app end before it can be written.
            aside.file = file;
        }
    }
    if (aside.unwritten)
        emit notKept(QStringLiteral("The séance couldn't be saved on this computer. It waits for its "
                                    "account only until Nolvar quits."));
    // An entry that is written and not being sent needs no tracking in memory: bringBack finds its
    // file on disk.
    if (aside.unwritten || aside.sending)
        m_asides.append(std::move(aside));
    clear();
}

void Seance::writeAsides() {
    if (!m_snapshotPath)
        return;
    for (qsizetype i = 0; i < m_asides.size();) {
        Aside& aside = m_asides[i];
        if (aside.unwritten) {
            // A file that was moved into place by putAside is overwritten rather than joined by a
            // second copy.
            const QString file = !aside.file.isEmpty() ? aside.file
                                 : aside.apart
                                     ? SeanceSnapshot::apartPath(*m_snapshotPath)
                                     : SeanceSnapshot::asidePath(*m_snapshotPath, aside.unwritten->account);
            if (SeanceSnapshot::write(*aside.unwritten, file)) {
                aside.file = file;
                aside.unwritten.reset();
            }
        }
        // After a removal the next entry has moved to index i, so i advances in the other case
        // alone.
        if (!aside.unwritten && !aside.sending)
            m_asides.removeAt(i);
        else
            ++i;
    }
}

void Seance::settleSend(quint64 sending, bool sent) {
    for (qsizetype i = 0; i < m_asides.size(); ++i) {
        Aside& aside = m_asides[i];
        if (aside.sending != sending)
            continue;
        if (sent) {
            if (!aside.file.isEmpty())
                SeanceSnapshot::remove(aside.file);
            m_asides.removeAt(i);
        } else {
            // Zero means no upload is running, which lets bringBack consider the entry again.
            aside.sending = 0;
        }
        break;
    }
    writeAsides();
    // Refused, it is back at once when its account is the one signed in again.
    if (!sent && m_followsAccount && m_account && m_state.is(State::Case::idle) && !holdsContent())
        bringBack();
}

// Puts one waiting séance on the screen, from memory first and then from the files, this account's
// before those without an owner. It does nothing over existing content, and after the first
// success the others go on waiting.
void Seance::bringBack() {
    if (!m_account || holdsContent())
        return;
    const auto mine = [&](const QString& account) { return account.isEmpty() || account == *m_account; };
    for (qsizetype i = 0; i < m_asides.size(); ++i) {
        // A copy, because removing the entry from the list would leave a reference dangling.
        const Aside aside = m_asides[i];
        if (!aside.unwritten || aside.sending || aside.apart || !mine(aside.unwritten->account))
            continue;
        m_asides.removeAt(i);
        if (!aside.file.isEmpty())
            SeanceSnapshot::remove(aside.file);
        clear();
        adopt(*aside.unwritten);
        m_owner = *m_account;
        saveSnapshot();
        return;
    }
    if (!m_snapshotPath)
        return;
    QStringList files = SeanceSnapshot::waiting(*m_snapshotPath, *m_account);
    files += SeanceSnapshot::waiting(*m_snapshotPath, QString());
    // Files still tracked in memory are skipped; otherwise a séance that is being uploaded would
    // come back as unsent.
    for (const Aside& aside : std::as_const(m_asides))
        files.removeAll(aside.file);
    for (const QString& file : files) {
        const auto kept = SeanceSnapshot::load(file);
        if (!kept)
            continue;
        clear();
        adopt(*kept);
        m_owner = *m_account;
        saveSnapshot();
        // The waiting file goes once the main snapshot exists, so a failed save does not lose the
        // séance.
        if (QFile::exists(*m_snapshotPath))
            SeanceSnapshot::remove(file);
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Start, results, stop

SeanceChannel::ResultHandler Seance::handlerFor(const QString& label) {
    return
        [self = QPointer<Seance>(this), label](const QString& text, bool isFinal, double start, double end) {
            if (self)
                self->acceptResult(label, text, isFinal, start, end);
        };
}

QCoro::Task<> Seance::start(bool keepTitle) {
    using C = State::Case;
    if (m_state.is(C::preparing) || m_state.is(C::listening) || m_state.is(C::finishing) ||
        m_state.is(C::saving) || hasUnsent())
        co_return;
    if (m_plannedUid.isEmpty()) {
        if (const auto meeting = calendar().currentMeeting())
            plan(meeting->uid, keepTitle ? m_plannedTitle : meeting->title, meeting->guests,
                 meeting->invitees, meeting->looksLikeACall);
    }
    setState(C::preparing);
    setInterrupted(std::nullopt);
    notifications().removePending({nudgeIdentifier(NotifyKind::toSend)});
    // Not awaited, so a slow network does not hold up the recording; until the lists arrive,
    // results are corrected with the stored rules.
    lexicon().sync();
    const std::shared_ptr<SeanceAudio> audio = m_deps.audio;
    if (audio)
        audio->loadVoices();
    setLines({});
    setNotes(QString());
    m_noteMarks.clear();
    setStartedAt(m_deps.scheduler->now());
    setElapsed(0);

    // A stop, a delete or a clear that comes while this start waits makes it give up.
    const quint64 generation = ++m_generation;
    QPointer<Seance> self(this);
    if (!audio) {
        const SeanceFailure failure = SeanceError::noAudioFormat();
        co_await failStart(failure, generation);
        co_return;
    }

    const bool granted = co_await audio->requestMicrophone();
    if (!self || !self->starting(generation))
        co_return;
    // Nothing has been opened yet, so this failure needs no teardown.
    if (!granted) {
        setMicDenied(true);
        setState(State::failed(QStringLiteral("No access to the microphone.")));
        co_return;
    }
    setMicDenied(false);
    const QString locale = rawValue(m_language);
    const bool call = m_captureSystemAudio;

    std::shared_ptr<SeanceChannel> mic = audio->makeChannel(QStringLiteral("Me"));
    auto micHandler = handlerFor(QStringLiteral("Me"));
    auto failure = co_await mic->start(locale, micHandler);
    // Until m_mic is set, teardownOwn does not know this channel, so it is finished here whether
    // the start failed or was overtaken. The failure is shown if the start is still the current
    // one.
    if (!self || !self->starting(generation) || failure) {
        co_await mic->finish();
        if (self && self->starting(generation) && failure)
            co_await self->failStart(*failure, generation);
        co_return;
    }
    m_mic = mic;

    std::shared_ptr<SeanceChannel> them;
    if (call) {
        them = audio->makeChannel(QStringLiteral("Them"));
        auto themHandler = handlerFor(QStringLiteral("Them"));
        failure = co_await them->start(locale, themHandler);
        if (!self || !self->starting(generation) || failure) {
            co_await them->finish();
            if (self && self->starting(generation) && failure)
                co_await self->failStart(*failure, generation);
            co_return;
        }
        m_system = them;
    }

    std::unique_ptr<SeanceCapture> capture;
    if (call) {
        // The callback may come from within the capture itself. Queuing it on the application
        // object runs captureStopped later, in that object's thread, and the check of self happens
        // there.
        capture = audio->makeCallCapture([self](QString sentence) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, sentence] {
                    if (self)
                        self->captureStopped(sentence);
                },
                Qt::QueuedConnection);
        });
    } else {
        capture = audio->makeRoomCapture();
    }
    // The channels stay alive here while the capture starts, even if a stop drops them meanwhile.
    failure = co_await capture->start(mic.get(), them.get());
    // An overtaken start still holds the capture alone, so if it did begin, it has to be stopped
    // here.
    if (!self || !self->starting(generation)) {
        if (!failure)
            co_await capture->stop();
        co_return;
    }
    if (failure) {
        capture.reset();
        co_await failStart(*failure, generation);
        co_return;
    }
    m_capture = std::move(capture);
    setState(C::listening);
    startTicker();
    const auto meeting = calendar().currentMeeting();
    nudgeStillListening(meeting ? std::optional<QDateTime>(meeting->end) : std::nullopt, effectiveTitle(),
                        notifications());
}

// Uses teardownOwn because teardown would raise the generation, and the check below would then
// take this start for an overtaken one.
QCoro::Task<> Seance::failStart(SeanceFailure failure, quint64 generation) {
    QPointer<Seance> self(this);
    co_await teardownOwn();
    if (self && self->starting(generation))
        self->setState(State::failed(seanceFailureText(failure)));
}

void Seance::acceptResult(const QString& label, const QString& text, bool isFinal, double start, double end) {
    const QString corrected = lexicon().apply(text.trimmed());
    if (!isFinal) {
        // Each label has one preview, replaced by every interim result and dropped when the final
        // text comes.
        m_previews.insert(label, corrected);
        emit previewsChanged();
        return;
    }
    if (m_previews.remove(label))
        emit previewsChanged();
    if (corrected.isEmpty())
        return;
    Line line{QUuid::createUuid(), start, label, corrected, end, std::nullopt};
    // Appended in place: a copy of the whole transcript per line adds up over a long séance.
    m_lines.append(line);
    emit linesChanged();
    scheduleSnapshot();
    const std::shared_ptr<SeanceChannel> channel = isFarSide(label) ? m_system : m_mic;
    // Without a channel the line is kept, just without a voice sample.
    if (!channel)
        return;
    if (auto samples = channel->snippet(start, end))
        attachVoice(line, std::move(*samples));
}

void Seance::startTicker() {
    stopTicker();
    QPointer<Seance> self(this);
    m_ticker = m_deps.scheduler->schedule(100, [self] {
        if (!self)
            return;
        // The fired entry is forgotten first, so that the startTicker call in tick does not try to
        // cancel it.
        self->m_ticker.reset();
        self->tick();
    });
}

void Seance::stopTicker() {
    if (m_ticker)
        m_deps.scheduler->cancel(*m_ticker);
    m_ticker.reset();
}

void Seance::tick() {
    if (!m_startedAt)
        return;
    // Taken from the clock rather than by counting ticks, so late ticks do not add up to an error.
    setElapsed(double(m_startedAt->msecsTo(m_deps.scheduler->now())) / 1000.0);
    const float me = m_mic ? m_mic->lastLevel() : 0.0f;
    const float them = m_system ? m_system->lastLevel() : 0.0f;
    // Smooths the louder channel: from a level of 0.5, an input of 1.0 gives 0.3 + 0.4 = 0.7, then
    // 0.82 on the next tick.
    setLevel(0.6 * m_level + 0.4 * double(std::max(me, them)));
    startTicker();
}

QCoro::Task<> Seance::stop() {
    if (!m_state.is(State::Case::listening) && !m_state.is(State::Case::preparing))
        co_return;
    setState(State::Case::finishing);
    ++m_generation;
    QPointer<Seance> self(this);
    co_await teardownOwn();
    if (!self)
        co_return;
    setLevel(0);
    // Set before the question below, since hasUnsent answers for idle and failed sessions and is
    // false while finishing.
    setState(State::Case::idle);
    if (hasUnsent())
        nudgeNotSent(effectiveTitle(), notifications());
    // An account that signed out meanwhile takes its séance with it.
    settleAccount();
}

QCoro::Task<> Seance::teardown() {
    ++m_generation;
    co_await teardownOwn();
}

QCoro::Task<> Seance::teardownOwn() {
    if (m_tearingDown) {
        // The one under way is still finishing the channels, whose last lines have yet to come.
        auto ended = Latch<bool>::make();
        m_teardownWaiters.append(ended);
        auto waiting = ended->wait();
        co_await waiting;
        co_return;
    }
    m_tearingDown = true;
    notifications().removePending({nudgeIdentifier(NotifyKind::stillListening)});
    stopTicker();
    // The save at the end of this teardown covers what the scheduled one would have written.
    if (m_snapshotWork)
        m_deps.scheduler->cancel(*m_snapshotWork);
    m_snapshotWork.reset();
    QPointer<Seance> self(this);
    // The capture and channels are held in locals so that they can be stopped even if this object
    // goes away during a wait.
    const std::unique_ptr<SeanceCapture> capture = std::move(m_capture);
    const std::shared_ptr<SeanceChannel> mic = m_mic;
    const std::shared_ptr<SeanceChannel> system = m_system;
    // The capture stops before the channels it feeds are finished. The members m_mic and m_system
    // stay set meanwhile, because acceptResult takes voice samples from them for the last lines.
    if (capture)
        co_await capture->stop();
    if (mic)
        co_await mic->finish();
    if (system)
        co_await system->finish();
    if (!self)
        co_return;
    if (m_mic == mic)
        m_mic.reset();
    if (m_system == system)
        m_system.reset();
    if (!m_previews.isEmpty()) {
        m_previews.clear();
        emit previewsChanged();
    }
    // Comes after the channels have finished, so their last lines are in the snapshot, and before
    // the waiters are woken.
    saveSnapshot();
    endTeardown();
}

void Seance::endTeardown() {
    m_tearingDown = false;
    // The list is emptied before anyone is woken, so a waiter that resumes and waits again lands
    // in a fresh list.
    for (const auto& waiter : std::exchange(m_teardownWaiters, {}))
        waiter->set(true);
}

void Seance::clear() {
    ++m_generation;
    m_owner.clear();
    m_apart = false;
    notifications().removePending({nudgeIdentifier(NotifyKind::toSend)});
    if (!m_previews.isEmpty()) {
        m_previews.clear();
        emit previewsChanged();
    }
    setLevel(0);
    setLines({});
    // This also schedules a save, which finds nothing to keep and deletes the snapshot file.
    setNotes(QString());
    // An empty text still counts as one line, so realign has just left one blank stamp here.
    m_noteMarks.clear();
    setPlannedTitle(QString());
    setPlannedUid(QString());
    setPlannedGuests({});
    setPlannedInvitees({});
    setParticipants(QString());
    setTypedTitle(QString());
    setStartedAt(std::nullopt);
    setElapsed(0);
    setInterrupted(std::nullopt);
    setState(State::Case::idle);
}

void Seance::captureStopped(const QString& sentence) {
    // A capture that reports after a stop has begun is ignored. Otherwise the sentence is set
    // first and outlasts the stop, until the next start or clear.
    if (!m_state.is(State::Case::listening))
        return;
    setInterrupted(sentence);
    stop();
}

// ---------------------------------------------------------------------------------------------------------
// Snapshot

void Seance::scheduleSnapshot() {
    // Each change restarts the wait, so a burst of typing ends in one write.
    if (m_snapshotWork)
        m_deps.scheduler->cancel(*m_snapshotWork);
    QPointer<Seance> self(this);
    m_snapshotWork = m_deps.scheduler->schedule(2000, [self] {
        if (!self)
            return;
        self->m_snapshotWork.reset();
        self->saveSnapshot();
    });
}

void Seance::saveAtQuit() {
    // A last try for what waits in memory alone.
    writeAsides();
    // A teardown under way has cancelled the scheduled save and not yet made its own, so it counts
    // as due too.
    const bool due = m_snapshotWork || m_tearingDown;
    if (m_snapshotWork)
        m_deps.scheduler->cancel(*m_snapshotWork);
    m_snapshotWork.reset();
    if (due)
        saveSnapshot();
}

void Seance::saveSnapshot() {
    if (!m_snapshotPath)
        return;
    // With nothing left to keep the file goes, so erased notes do not come back at the next launch.
    if (m_lines.isEmpty() && isBlank(m_notes)) {
        SeanceSnapshot::remove(*m_snapshotPath);
        return;
    }
    // What is kept while an account is signed in is that account's.
    if (m_owner.isEmpty() && m_followsAccount && m_account)
        m_owner = *m_account;
    SeanceSnapshot::write(keptNow(), *m_snapshotPath);
}

SeanceSnapshot::Kept Seance::keptNow() const {
    return SeanceSnapshot::Kept{m_lines,           m_notes,        m_startedAt,  m_noteMarks,
                                m_typedTitle,      m_plannedTitle, m_plannedUid, m_plannedGuests,
                                m_plannedInvitees, m_participants, m_owner};
}

} // namespace nolvar

#include "moc_Seance.cpp"
