/*
 * Carries a picked part of the screen from the hot key to a stored entry with its picture. keep()
 * starts run(), which picks, reads, describes and encodes the picture into m_capture; save() then
 * hands a note to store(), which posts the entry and attaches the picture. m_step tells how far
 * the keep has come and decides which calls act. Since run(), store() and remove() wait on other
 * work, each notes m_session first and gives up after a wait if endSession() has raised it.
 */
#include "keep/ScreenKeep.h"
#include "keep/Seeing.h"

#include "client/OffThread.h"
#include "keep/PageConsent.h"
#include "keep/PanelPort.h"
#include "keep/QuickAsk.h"
#include "keep/Reading.h"
#include "keep/Selection.h"
#include "keep/model/KeepRequests.h"
#include "platform/AppIcon.h"
#include "platform/ScreenshotPortal.h"
#include "platform/x11/HotKey.h"
#include "platform/x11/X11Windows.h"
#include "session/AppModel.h"
#include "session/Place.h"
#include "session/Toasts.h"
#include "session/Writes.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace nolvar {

namespace {

// Counts characters as a reader sees them, so a letter with a combining accent is one although it
// takes two code units. Empty text gives 0.
qsizetype graphemes(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The first `count` graphemes of `text`.
QString leftGraphemes(const QString& text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype at = 0;
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype next = finder.toNextBoundary();
        // Text with fewer graphemes than asked for comes back whole. Otherwise the cut falls on a
        // boundary, so no combined character is split.
        if (next == -1)
            return text;
        at = next;
    }
    return text.left(at);
}

void plainToast(AppModel* app, const QString& text, bool danger = false) {
    if (!app)
        return;
    Toasts::Toast toast;
    toast.text = text;
    toast.danger = danger;
    app->toasts().show(toast);
}

} // namespace

ScreenKeep::ScreenKeep(QuickAsk& quick, QObject* parent)
    : QObject(parent), m_quick(quick), m_consent(std::make_unique<PageConsent>()) {
    // The second hook runs when a hidden panel is shown again. The third is true during reading as
    // well as on the card, so a note can be typed before the card is ready; save() holds it until
    // then.
    m_quick.setKeepHooks([this] { return holdsPanel(); }, [this] { reset(); },
                         [this] { return m_step == Step::reading || m_step == Step::card; });
    m_quick.setKeep(this);
}

// The hooks capture this object, so they are taken back before it goes. The QuickAsk has to
// outlive it.
ScreenKeep::~ScreenKeep() {
    m_quick.setKeepHooks({}, {}, {});
    m_quick.setKeep(nullptr);
}

AppModel* ScreenKeep::app() const {
    return m_quick.app();
}

// Does nothing until the QuickAsk has its app model, so it has to be called after
// QuickAsk::start(). The signals tell only of later changes, hence the direct call of apply() at
// the end for the state as it is now.
void ScreenKeep::follow() {
    AppModel* app = m_quick.app();
    if (!app)
        return;
    auto apply = [this, app] {
        const bool on = app->phase() == AppModel::Phase::signedIn && app->me() &&
                        app->me()->previews.contains(QStringLiteral("context"));
        setEnabled(on);
    };
    connect(app, &AppModel::meChanged, this, apply);
    connect(app, &AppModel::phaseChanged, this, apply);
    apply();
}

// Acts only on a change, so repeated signals with the same answer neither register the key twice
// nor drop it.
void ScreenKeep::setEnabled(bool on) {
    if (on && !m_hotKey) {
        m_hotKey = std::make_unique<HotKey>(
            keysym, hotKeyId, [this] { keep(); }, nullptr);
        m_hotKey->registerKey();
    } else if (!on && m_hotKey) {
        m_hotKey->unregisterKey();
        m_hotKey.reset();
    }
}

void ScreenKeep::keep() {
    // Picking lasts from the key press until the card is ready or the keep has ended early, so a
    // second press in that time is ignored.
    if (m_picking)
        return;
    AppModel* app = m_quick.app();
    if (!app || !app->me() || !app->me()->previews.contains(QStringLiteral("context")))
        return;
    setPicking(true);
    // The panel is hidden before the pick starts, as it would otherwise stand in front of what the
    // user wants to frame.
    if (m_quick.panelExists())
        m_quick.panel().hide();
    Seeing::prewarm();
    run();
}

// Has two ways to end without a picture: nothing at all means the user cancelled, which run()
// passes over silently, while a Grab with a null image means the taking failed, which run() tells
// in a toast.
QCoro::Task<std::optional<ScreenKeep::Grab>> ScreenKeep::pickRegion() {
    // Without an X server the app cannot shade the screens itself: the desktop's portal frames the picture.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QCoro::Task<ScreenshotPortal::Outcome> taking = ScreenshotPortal::take();
        const ScreenshotPortal::Outcome taken = co_await taking;
        if (taken.cancelled)
            co_return std::nullopt;
        if (!taken.reason.isEmpty())
            qWarning("Screen keep: %s", qPrintable(taken.reason));
        // The portal path fills in only the rectangle, in device-independent units: an image 400
        // pixels wide at ratio 2 gives a width of 200. The other fields of Picked keep their
        // defaults.
        Picked picked;
        picked.rect = QRectF(QPointF(0, 0), taken.image.deviceIndependentSize());
        co_return Grab{picked, taken.image};
    }
    auto selection = std::make_unique<Selection>();
    const std::optional<Picked> picked = co_await selection->pick();
    if (!picked)
        co_return std::nullopt;
    co_return Grab{*picked, selection->capture(picked->rect)};
}

QCoro::Task<> ScreenKeep::run() {
    QPointer<ScreenKeep> self(this);
    const quint64 session = m_session;
    // The copy lives in this coroutine's frame. A lambda that is itself a coroutine reads its
    // captures from the callable, which must therefore last until the wait is over.
    Grabber grabber = m_grabber ? m_grabber : Grabber(&ScreenKeep::pickRegion);
    const std::optional<Grab> grab = co_await grabber();
    // Returns without touching the step or the picking flag, because endSession() has already put
    // both back.
    if (!self || m_session != session)
        co_return;
    if (!grab || grab->image.isNull()) {
        if (grab)
            plainToast(m_quick.app(), QStringLiteral("Nolvar couldn't take that picture. Try again."));
        setPicking(false);
        co_return;
    }
    // A note left from an earlier keep must not be saved with this picture. The step moves to
    // reading before show(), whose reset hook would clear the keep if the step were still kept.
    m_pendingNote.reset();
    m_readingImage = grab->image;
    setStep(Step::reading);
    setDest(QStringLiteral("personal"));
    m_quick.show();

    // The words and the page are read at the same time.
    const QCoro::Task<Reading::Result> reading = Reading::read(grab->image);
    // Both tasks start when they are called, so awaiting them one after the other only collects
    // the results and the slower one sets the time.
    const QCoro::Task<BrowserPage::Result> paging =
        m_pageReader ? m_pageReader(grab->picked)
                     : readPage(QPointer<PageConsent>(m_consent.get()), grab->picked);
    const Reading::Result read = co_await reading;
    const BrowserPage::Result page = co_await paging;
    if (!self || m_session != session)
        co_return;
    auto describing = Seeing::describe(grab->image, read.text, read.labels, grab->picked.app, page);
    const std::optional<Seeing::Result> seen = co_await std::move(describing);
    if (!self || m_session != session)
        co_return;
    // The app's own picture: the icon its window carries, else the one its desktop entry names.
    QImage appIcon;
    if (grab->picked.window) {
        appIcon = X11Windows::icon(grab->picked.window, appIconSide);
        if (appIcon.isNull() && !grab->picked.app.isEmpty()) {
            auto finding =
                offThread([windowClass = grab->picked.app] { return AppIcon::entryIcon(windowClass); });
            const QString icon = co_await finding;
            if (!self || m_session != session)
                co_return;
            appIcon = AppIcon::named(icon, appIconSide);
        }
    }
    // No encoding within the limit ends the keep here: the waiting note is dropped and picking is
    // cleared so that the key works again.
    const std::optional<QByteArray> jpeg = encodeJPEG(grab->image);
    if (!jpeg) {
        setStep(Step::none);
        plainToast(m_quick.app(), QStringLiteral("That picture is too large to keep. Try a smaller part."));
        m_pendingNote.reset();
        setPicking(false);
        co_return;
    }
    // The capture is filled before the step becomes card, because save() does nothing without one.
    // Without a description the last two fields stay empty, and pickTitle() and detailOf() fall
    // back on the page and the words.
    m_capture = Capture{grab->image,
                        *jpeg,
                        grab->picked.app,
                        appIcon,
                        read.text,
                        read.labels,
                        page,
                        seen ? seen->title : QString(),
                        seen ? seen->description : QString()};
    emit captureChanged();
    setStep(Step::card);
    setPicking(false);
    // A note sent during reading is saved now. The step must already be card, or save() would only
    // put the note back to wait; the exchange empties the field first, so the note is handed over
    // once.
    if (const auto note = std::exchange(m_pendingNote, std::nullopt))
        save(*note);
}

// Uses its arguments alone and no members, so it can finish after the ScreenKeep is gone. Each
// refusal gives an empty result, and the keep goes on without a page.
QCoro::Task<BrowserPage::Result> ScreenKeep::readPage(QPointer<PageConsent> consent, Picked picked) {
    // Only a browser's window is read, and only then is the user asked.
    if (!consent || !BrowserPage::isBrowser(picked.pid))
        co_return BrowserPage::Result();
    const bool trusted = co_await consent->trusted();
    if (!trusted)
        co_return BrowserPage::Result();
    const BrowserPage::Outcome outcome = co_await BrowserPage::read(picked.pid, picked.rect);
    co_return outcome.page;
}

// Goes from the best source to the weakest and never gives an empty title. Among the read lines
// "OK" is too short and "Settings" has no space, so "Monthly sales report" would be the one taken.
QString ScreenKeep::pickTitle(const Capture& capture) {
    if (!capture.seenTitle.isEmpty())
        return capture.seenTitle;
    if (!capture.page.title.isEmpty())
        return leftGraphemes(capture.page.title, 120);
    for (const QString& line : capture.text.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype n = graphemes(line);
        if (n >= 8 && n <= 80 && line.contains(u' '))
            return line;
    }
    if (!capture.app.isEmpty())
        return capture.app;
    return QStringLiteral("Part of your screen");
}

// Prefers the description, then the read words without the lines that equal the title, so the card
// does not say the same thing twice. Labels take over when no words are left, or when there are
// labels and the words come to 40 code units or fewer.
ScreenKeep::Detail ScreenKeep::detailOf(const Capture& capture) {
    if (!capture.seen.isEmpty())
        return Detail{capture.seen, {}};
    const QString title = pickTitle(capture);
    QStringList lines;
    for (const QString& line : capture.text.split(u'\n', Qt::SkipEmptyParts))
        if (line != title)
            lines << line;
    const QString reading = lines.join(u' ');
    if (reading.isEmpty() || (!capture.labels.isEmpty() && reading.size() <= 40))
        return Detail{QString(), capture.labels};
    return Detail{reading, {}};
}

// An address that strict parsing rejects yields no host, so the app's name or the fixed phrase
// stands in. The fully encoded form shows an international host in its ASCII spelling.
QString ScreenKeep::sourceText(const Capture& capture) {
    const QUrl url(capture.page.url, QUrl::StrictMode);
    QString host = url.isValid() ? url.host(QUrl::FullyEncoded) : QString();
    host.remove(QStringLiteral("www."));
    if (!host.isEmpty())
        return host;
    return capture.app.isEmpty() ? QStringLiteral("Your screen") : capture.app;
}

// Only ever shrinks: 4000 by 1000 with maxSide 2000 gives a factor of 0.5 and 2000 by 500, while a
// picture already within maxSide comes back as it is.
QImage ScreenKeep::downscale(const QImage& image, int maxSide) {
    const int longer = std::max(image.width(), image.height());
    if (longer <= 0)
        return image;
    const double s = double(maxSide) / longer;
    if (s >= 1)
        return image;
    const QSize size(int(std::trunc(image.width() * s)), int(std::trunc(image.height() * s)));
    // A side can truncate to 0, as the height of a 4000 by 1 strip does at factor 0.5. Such a
    // picture is returned unscaled, so the result may be longer than maxSide.
    if (size.isEmpty())
        return image;
    return image.convertToFormat(QImage::Format_RGB32)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Tries sizes from large to small, each at three falling qualities, and stops at the first result
// within quickBytes. Failing that, the smallest result seen is used if it fits the limit; nothing
// is returned for an empty picture or when even that is too large.
std::optional<QByteArray> ScreenKeep::encodeJPEG(const QImage& image, qsizetype limit) {
    const int longer = std::max(image.width(), image.height());
    if (longer <= 0)
        return std::nullopt;
    std::optional<QByteArray> best;
    auto round = [&](int side) {
        const QImage scaled = downscale(image, side);
        for (const int quality : {80, 70, 60}) {
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            if (!scaled.save(&buffer, "JPEG", quality) || data.isEmpty())
                continue;
            if (!best || data.size() < best->size())
                best = data;
            // Earlier results were all above this bound, so data is also the smallest so far, and
            // the caller can return best.
            if (data.size() <= std::min(quickBytes, limit))
                return true;
        }
        return false;
    };
    // A small picture is tried at its own size rather than not at all.
    if (longer < 800) {
        if (round(longer))
            return best;
    } else {
        // From 2000 the sides run 2000, 1600, 1280, 1024 and 819; the next would be below 800 and
        // ends the loop.
        for (double side = std::min(longer, 2000); side >= 800; side *= 0.8)
            if (round(int(side)))
                return best;
    }
    if (best && best->size() <= limit)
        return best;
    return std::nullopt;
}

// During reading the note is only held, a later one replacing it, until run() passes it on. The
// checks below are what lets store() dereference the capture and the user without checking again.
void ScreenKeep::save(const QString& note) {
    if (m_step == Step::reading) {
        m_pendingNote = note;
        return;
    }
    AppModel* app = m_quick.app();
    if (!m_capture || !app || !app->me() || m_step == Step::keeping)
        return;
    store(note);
}

QCoro::Task<> ScreenKeep::store(QString note) {
    QPointer<ScreenKeep> self(this);
    QPointer<AppModel> app(m_quick.app());
    const quint64 session = m_session;
    // The user, the space and the capture are copied before the first wait, since the members can
    // change while the requests run. A destination that matches no team workspace counts as
    // personal.
    const Me me = *app->me();
    std::optional<Space> team;
    if (m_dest != QLatin1String("personal"))
        for (const Space& space : me.workspaces)
            if (space.id == m_dest && space.kind == QLatin1String("team"))
                team = space;
    const QString where = team ? team->name : QStringLiteral("Personal");
    const Capture capture = *m_capture;
    setStep(Step::keeping);

    JSON labels = JSON::array({});
    for (const QString& label : capture.labels)
        labels.append(label);
    const JSON body = JSON::object({
        {"capture", true},
        {"kind", "note"},
        {"title", pickTitle(capture)},
        {"summary", note.trimmed()},
        {"picture_text", capture.text},
        {"labels", labels},
        {"app", capture.app},
        {"seen", capture.seen},
        {"page_url", capture.page.url},
        {"page_title", capture.page.title},
        {"title_by", capture.seenTitle.isEmpty() ? "" : "nolvar"},
        {"space", team ? "workspace" : "personal"},
    });
    // Named values: g++ 12 destroys a conditional's temporaries in an awaited call twice.
    const QString space = team ? team->id : QString();
    auto posting = KeepRequests::create(app->writes(), body, space);
    const Result<JSON> posted = co_await std::move(posting);
    if (!self || m_session != session)
        co_return;
    // A failure is told by the session's writes; the card gets its note back for another try.
    if (!posted || !app) {
        // The note is set before the step changes, so whoever hears stepChanged finds it there to
        // put back in the note box.
        m_returnedNote = note;
        setStep(Step::card);
        co_return;
    }
    const QString id = (*posted)["memory"]["id"].text();
    if (id.isEmpty()) {
        // A reply without the entry's id names nothing to attach the picture to, or to take back.
        m_returnedNote = note;
        setStep(Step::card);
        plainToast(app, QStringLiteral("Nolvar couldn't keep that. Try again."), true);
        co_return;
    }
    // The picture goes in a second request because it is attached by the id that the first reply
    // brings. The step becomes kept only when both have gone through.
    auto attaching = KeepRequests::attachPicture(app->writes(), id, capture.jpeg);
    const Result<JSON> put = co_await std::move(attaching);
    if (!self || m_session != session)
        co_return;
    if (!put) {
        m_returnedNote = note;
        setStep(Step::card);
        co_return;
    }
    m_keptId = id;
    m_keptWhere = where;
    setStep(Step::kept);
}

void ScreenKeep::undo(const QString& id) {
    if (id.isEmpty())
        return;
    remove(id);
}

// Takes the id by value, because the caller's string may be gone before the request ends.
QCoro::Task<> ScreenKeep::remove(QString id) {
    QPointer<ScreenKeep> self(this);
    AppModel* app = m_quick.app();
    if (!app)
        co_return;
    const quint64 session = m_session;
    auto removing = KeepRequests::remove(app->writes(), id);
    const Result<JSON> removed = co_await std::move(removing);
    if (!self || !removed || m_session != session)
        co_return;
    // Goes back to the card only if this entry is still the one shown as kept. The capture is held
    // through the kept step, so the card can be saved again.
    if (m_step == Step::kept && m_keptId == id)
        setStep(Step::card);
}

void ScreenKeep::discard() {
    m_capture.reset();
    m_pendingNote.reset();
    emit captureChanged();
    setStep(Step::none);
    if (m_quick.panelExists())
        m_quick.panel().hide();
}

// Runs whenever a hidden panel is shown again, so it must leave a card that still waits, or a
// request under way, alone.
void ScreenKeep::reset() {
    if (m_step != Step::kept)
        return;
    // A finished keep lets go of its picture too.
    m_capture.reset();
    emit captureChanged();
    setStep(Step::none);
}

void ScreenKeep::endSession() {
    // Raised so that coroutines still waiting find a different number and stop. They clean nothing
    // up themselves, which is why all the state is cleared here.
    ++m_session;
    m_readingImage = QImage();
    m_capture.reset();
    m_pendingNote.reset();
    m_returnedNote.clear();
    m_keptId.clear();
    m_keptWhere.clear();
    setDest(QStringLiteral("personal"));
    emit captureChanged();
    setStep(Step::none);
    setPicking(false);
}

void ScreenKeep::openKept() {
    if (m_step != Step::kept)
        return;
    const QString id = m_keptId;
    if (m_quick.panelExists())
        m_quick.panel().hide();
    // The place is set before the main window opens, so that it comes up on the kept entry.
    if (AppModel* app = m_quick.app(); app && !id.isEmpty())
        app->setPlace(Place::entry(id));
    reset();
    m_quick.openMain();
}

void ScreenKeep::setDest(const QString& dest) {
    if (m_dest == dest)
        return;
    m_dest = dest;
    emit destChanged();
}

// Like the other setters, it signals only a real change and writes the field first, so listeners
// read the new value and setting the same one again ends at once.
void ScreenKeep::setStep(Step step) {
    if (m_step == step)
        return;
    m_step = step;
    emit stepChanged();
}

void ScreenKeep::setPicking(bool picking) {
    if (m_picking == picking)
        return;
    m_picking = picking;
    emit pickingChanged();
}

} // namespace nolvar

#include "moc_ScreenKeep.cpp"
