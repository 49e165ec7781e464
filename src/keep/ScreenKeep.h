#pragma once

#include "keep/SelectionRules.h"
#include "platform/BrowserPage.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace nolvar {

class AppModel;
class HotKey;
class PageConsent;
class QuickAsk;

// Keeping a part of the screen in the Brain: Ctrl+Alt+S picks a region, the picture is read on this
// computer, encoded as a JPEG and shown as a keep card in the quick-ask panel; from there it is kept (with
// an optional note), sent to a team space or dropped. Main thread; the app makes one over its quick ask.
//
// Over a browser's window the page behind the region is read too (its address, title and text), once the
// user has allowed it. This build has no on-device description model: a capture's `seen` texts are always
// empty, as they are whenever it is unavailable.
class ScreenKeep : public QObject {
    Q_OBJECT
public:
    enum class Step { none, reading, card, keeping, kept };

    struct Capture {
        QImage image;
        QByteArray jpeg;
        QString app;
        // The app's icon; null when the pick named no window or the desktop knows none for it.
        QImage appIcon;
        QString text;
        QStringList labels;
        BrowserPage::Result page;
        // What the on-device model saw; empty without one.
        QString seenTitle;
        QString seen;
    };
    // What the picker gives: the pick and its picture.
    struct Grab {
        Picked picked;
        QImage image;
    };
    using Grabber = std::function<QCoro::Task<std::optional<Grab>>()>;
    // Reads the page behind a pick; empty when it is not a browser's or may not be read.
    using PageReader = std::function<QCoro::Task<BrowserPage::Result>(Picked)>;

    static constexpr quint32 keysym = 0x73; // s
    static constexpr quint32 hotKeyId = 2;
    static constexpr qsizetype quickBytes = 153600;
    static constexpr qsizetype maxBytes = 358400;
    // The app's icon is read at this many pixels and drawn at 14 points.
    static constexpr int appIconSide = 32;

    explicit ScreenKeep(QuickAsk& quick, QObject* parent = nullptr);
    ~ScreenKeep() override;

    // The app model of its quick ask; none before quick ask has started.
    AppModel* app() const;
    // Follows the signed-in profile: Ctrl+Alt+S is on while its previews hold "context".
    void follow();
    void setEnabled(bool on);
    void keep();
    // A note typed while the picture is still being read waits for the card; it is never lost.
    void save(const QString& note);
    // The note of a keep that did not go through, for the card's note box to show again; taken once.
    QString takeReturnedNote() { return std::exchange(m_returnedNote, QString()); }
    void undo(const QString& id);
    void discard();
    // Clears a finished keep.
    void reset();
    // Sign-out: a keep under way (read, shown or being saved) ends where it stands, and all it held goes.
    void endSession();
    void openKept();

    Step step() const { return m_step; }
    const QImage& readingImage() const { return m_readingImage; }
    const std::optional<Capture>& capture() const { return m_capture; }
    const QString& dest() const { return m_dest; }
    void setDest(const QString& dest);
    bool picking() const { return m_picking; }
    const QString& keptId() const { return m_keptId; }
    const QString& keptWhere() const { return m_keptWhere; }
    const HotKey* hotKey() const { return m_hotKey.get(); }
    // Whether the keep card needs the panel to stay (reading or card).
    bool holdsPanel() const { return m_step == Step::reading || m_step == Step::card; }

    // Where pictures come from; the region picker when none is given.
    void setGrabber(Grabber grabber) { m_grabber = std::move(grabber); }
    // How pages are read; through the desktop's accessibility, with the user's consent, when none is given.
    void setPageReader(PageReader reader) { m_pageReader = std::move(reader); }
    PageConsent& consent() { return *m_consent; }

    static QString pickTitle(const Capture& capture);
    // What the card shows under its source line: the words read (lines equal to the title left out, joined
    // with spaces), or the labels when there are words of 40 characters or fewer, or none.
    struct Detail {
        QString text;
        QStringList labels;
        friend bool operator==(const Detail&, const Detail&) = default;
    };
    static Detail detailOf(const Capture& capture);
    // Where the capture came from, as the card names it: the page's host without "www.", else the app's
    // name, else "Your screen".
    static QString sourceText(const Capture& capture);
    // At most 2000 pixels on the longer side, smaller and more compressed until it fits; pictures under 800
    // pixels are tried at their own size. None when nothing fits in `limit` bytes.
    static std::optional<QByteArray> encodeJPEG(const QImage& image, qsizetype limit = maxBytes);
    static QImage downscale(const QImage& image, int maxSide);

signals:
    void stepChanged();
    void captureChanged();
    void destChanged();
    void pickingChanged();

private:
    void setStep(Step step);
    void setPicking(bool picking);
    QCoro::Task<> run();
    QCoro::Task<> store(QString note);
    QCoro::Task<> remove(QString id);
    static QCoro::Task<std::optional<Grab>> pickRegion();
    static QCoro::Task<BrowserPage::Result> readPage(QPointer<PageConsent> consent, Picked picked);

    QuickAsk& m_quick;
    Step m_step = Step::none;
    QImage m_readingImage;
    std::optional<Capture> m_capture;
    QString m_dest = QStringLiteral("personal");
    bool m_picking = false;
    QString m_keptId;
    QString m_keptWhere;
    std::optional<QString> m_pendingNote;
    QString m_returnedNote;
    // Bumped by every sign-out: a keep begun before it gives up at its next step.
    quint64 m_session = 0;
    std::unique_ptr<HotKey> m_hotKey;
    Grabber m_grabber;
    PageReader m_pageReader;
    std::unique_ptr<PageConsent> m_consent;
};

} // namespace nolvar
