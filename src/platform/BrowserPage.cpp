#include "platform/BrowserPage.h"

#include "client/Latch.h"
#include "platform/AccessibilityBus.h"
#include "platform/DBusCall.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <vector>

namespace nolvar {

namespace {

// AT-SPI roles and states (atspi-constants.h).
enum Role : quint32 {
    roleComboBox = 11,
    roleLabel = 29,
    rolePasswordText = 40,
    roleSpinButton = 52,
    roleEntry = 79,
    roleDocumentWeb = 95,
    roleStatic = 116,
};
enum State : quint32 { stateActive = 1, stateEditable = 7, stateShowing = 25 };

const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString nullPath = QStringLiteral("/org/a11y/atspi/null");
const QChar embedded(0xFFFC);

// One accessible object: the bus name of its application and its object path.
struct Ref {
    QString service;
    QString path;
};

bool isReply(const QDBusMessage& m) {
    return m.type() == QDBusMessage::ReplyMessage && !m.arguments().isEmpty();
}

QList<Ref> refsOf(const QDBusMessage& m) {
    QList<Ref> refs;
    if (!isReply(m) || !m.arguments().constFirst().canConvert<QDBusArgument>())
        return refs;
    const QDBusArgument arg = m.arguments().constFirst().value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("a(so)"))
        return refs;
    arg.beginArray();
    while (!arg.atEnd()) {
        QString service;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> service >> path;
        arg.endStructure();
        if (!service.isEmpty() && path.path() != nullPath)
            refs.append(Ref{service, path.path()});
    }
    arg.endArray();
    return refs;
}

quint32 uintOf(const QDBusMessage& m, quint32 otherwise = 0) {
    if (!isReply(m) || m.arguments().constFirst().typeId() != QMetaType::UInt)
        return otherwise;
    return m.arguments().constFirst().toUInt();
}

QString stringOf(const QDBusMessage& m) {
    if (!isReply(m))
        return {};
    QVariant value = m.arguments().constFirst();
    if (value.canConvert<QDBusVariant>() && value.typeId() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

int intOf(const QDBusMessage& m) {
    if (!isReply(m))
        return 0;
    QVariant value = m.arguments().constFirst();
    if (value.typeId() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.typeId() == QMetaType::Int ? value.toInt() : 0;
}

// The state set: two 32-bit words of bits.
bool hasState(const QDBusMessage& m, State state) {
    if (!isReply(m) || !m.arguments().constFirst().canConvert<QDBusArgument>())
        return false;
    const QDBusArgument arg = m.arguments().constFirst().value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("au"))
        return false;
    QList<quint32> words;
    arg >> words;
    const quint32 word = quint32(state) / 32;
    return word < quint32(words.size()) && (words.at(word) >> (quint32(state) % 32)) & 1u;
}

QStringList stringsOf(const QDBusMessage& m) {
    if (!isReply(m))
        return {};
    const QVariant value = m.arguments().constFirst();
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    return {};
}

QMap<QString, QString> attributesOf(const QDBusMessage& m) {
    QMap<QString, QString> map;
    if (!isReply(m) || !m.arguments().constFirst().canConvert<QDBusArgument>())
        return map;
    const QDBusArgument arg = m.arguments().constFirst().value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("a{ss}"))
        return map;
    arg >> map;
    return map;
}

QRect extentsOf(const QDBusMessage& m) {
    if (!isReply(m) || !m.arguments().constFirst().canConvert<QDBusArgument>())
        return {};
    const QDBusArgument arg = m.arguments().constFirst().value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("(iiii)"))
        return {};
    int x = 0, y = 0, w = 0, h = 0;
    arg.beginStructure();
    arg >> x >> y >> w >> h;
    arg.endStructure();
    return QRect(x, y, std::max(w, 0), std::max(h, 0));
}

// The region in the accessibility bus's coordinates: device pixels of the screen it lies on.
QRectF nativeRect(const QRectF& rect) {
    if (!qGuiApp)
        return rect;
    QScreen* screen = QGuiApplication::screenAt(rect.center().toPoint());
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return QRectF(rect.topLeft() * ratio, rect.size() * ratio);
}

// A connection of our own to the accessibility bus, made once per address off the main thread (the
// handshake blocks) and kept for later reads.
QCoro::Task<std::optional<QDBusConnection>> connectTo(QString address, int timeoutMs) {
    const QString name = QStringLiteral("nolvar-a11y ") + address;
    if (QDBusConnection existing(name); existing.isConnected())
        co_return existing;
    if (timeoutMs <= 0)
        co_return std::nullopt;
    // A connection that dropped keeps its name, and a new one of that name would be the dropped one.
    QDBusConnection::disconnectFromBus(name);
    auto connected = Latch<bool>::make();
    QThreadPool::globalInstance()->start([connected, address, name] {
        const bool ok = QDBusConnection::connectToBus(address, name).isConnected();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [connected, ok] { connected->set(ok); }, Qt::QueuedConnection);
    });
    QTimer::singleShot(timeoutMs, QCoreApplication::instance(), [connected] { connected->set(false); });
    const bool ok = co_await connected->wait();
    if (!ok)
        co_return std::nullopt;
    co_return QDBusConnection(name);
}

// One read: the bus, the clocks and the walk's counts, lines and budget. Lives in `read`'s frame.
class Reader {
public:
    Reader(QDBusConnection bus, const QElapsedTimer& clock, int deadlineMs)
        : m_bus(std::move(bus)), m_clock(clock), m_deadline(deadlineMs) {}

    // What a call may still take: a second, or less when the read's deadline is nearer.
    int timeout() const {
        const qint64 left = m_deadline - m_clock.elapsed();
        return left <= 0 ? 0 : int(std::min<qint64>(left, BrowserPage::callMs));
    }
    bool late() const { return m_clock.elapsed() >= m_deadline; }

    DBusCall send(const Ref& ref, const QString& interface, const QString& method,
                  const QVariantList& args = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(ref.service, ref.path, interface, method);
        call.setArguments(args);
        return DBusCall(m_bus, call, timeout());
    }
    DBusCall property(const Ref& ref, const QString& interface, const QString& name) {
        return send(ref, properties, QStringLiteral("Get"), {interface, name});
    }

    // The application whose connection belongs to `pid`: the kernel tells the bus who connected, so a
    // program cannot pass for another.
    QCoro::Task<std::optional<Ref>> findApp(qint32 pid) {
        const Ref registry{QStringLiteral("org.a11y.atspi.Registry"),
                           QStringLiteral("/org/a11y/atspi/accessible/root")};
        const DBusCall listing = send(registry, accessible, QStringLiteral("GetChildren"));
        const QList<Ref> apps = refsOf(co_await listing.wait());
        std::vector<DBusCall> owners;
        for (const Ref& app : apps) {
            QDBusMessage ask = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
            ask << app.service;
            owners.emplace_back(m_bus, ask, timeout());
        }
        for (size_t i = 0; i < owners.size(); ++i)
            if (pid > 0 && uintOf(co_await owners[i].wait()) == quint32(pid))
                co_return apps.at(qsizetype(i));
        co_return std::nullopt;
    }

    // The application's window that overlaps `rect` most (the earlier one on a tie), else its active one.
    QCoro::Task<std::optional<Ref>> findWindow(Ref app, QRectF rect) {
        const DBusCall listing = send(app, accessible, QStringLiteral("GetChildren"));
        const QList<Ref> windows = refsOf(co_await listing.wait());
        std::vector<DBusCall> extents, states;
        for (const Ref& window : windows) {
            extents.push_back(send(window, QStringLiteral("org.a11y.atspi.Component"),
                                   QStringLiteral("GetExtents"), {QVariant::fromValue(quint32(0))}));
            states.push_back(send(window, accessible, QStringLiteral("GetState")));
        }
        std::optional<Ref> best, active;
        double bestArea = 0;
        for (qsizetype i = 0; i < windows.size(); ++i) {
            const QRectF overlap = QRectF(extentsOf(co_await extents[size_t(i)].wait())).intersected(rect);
            const double area = overlap.width() * overlap.height();
            if (area > bestArea) {
                bestArea = area;
                best = windows.at(i);
            }
            if (!active && hasState(co_await states[size_t(i)].wait(), stateActive))
                active = windows.at(i);
        }
        co_return best ? best : active;
    }

    // Breadth first from the window, at most `searchBudget` objects: the first web document that shows
    // (a background tab's does not), else the first hidden one.
    QCoro::Task<std::optional<Ref>> findWebArea(Ref window) {
        std::deque<Ref> queue{window};
        int budget = BrowserPage::searchBudget;
        std::optional<Ref> hidden;
        while (!queue.empty() && budget > 0 && !late()) {
            // A batch of objects is asked at once; they are still looked at in their order.
            const int n = std::min<int>({int(queue.size()), budget, 64});
            budget -= n;
            QList<Ref> batch(queue.begin(), queue.begin() + n);
            queue.erase(queue.begin(), queue.begin() + n);
            std::vector<DBusCall> roles, states;
            for (const Ref& ref : batch) {
                roles.push_back(send(ref, accessible, QStringLiteral("GetRole")));
                states.push_back(send(ref, accessible, QStringLiteral("GetState")));
            }
            QList<Ref> containers;
            for (qsizetype i = 0; i < batch.size(); ++i) {
                if (uintOf(co_await roles[size_t(i)].wait()) != roleDocumentWeb) {
                    containers.append(batch.at(i));
                    continue;
                }
                if (hasState(co_await states[size_t(i)].wait(), stateShowing))
                    co_return batch.at(i);
                if (!hidden)
                    hidden = batch.at(i);
            }
            std::vector<DBusCall> children;
            for (const Ref& ref : containers)
                children.push_back(send(ref, accessible, QStringLiteral("GetChildren")));
            for (DBusCall& call : children)
                for (const Ref& child : refsOf(co_await call.wait()))
                    queue.push_back(child);
        }
        co_return hidden;
    }

    QCoro::Task<QString> name(Ref ref, QString which = QStringLiteral("Name")) {
        const DBusCall call = property(ref, accessible, which);
        co_return stringOf(co_await call.wait()).left(BrowserPage::maxTitle);
    }

    QCoro::Task<QString> address(Ref document) {
        const DBusCall call =
            send(document, QStringLiteral("org.a11y.atspi.Document"), QStringLiteral("GetAttributes"));
        const QMap<QString, QString> attributes = attributesOf(co_await call.wait());
        // Gecko names the address "DocURL", Chromium and WebKit "URI".
        for (const char* key : {"DocURL", "URI"})
            if (const QString value = attributes.value(QLatin1String(key)); !value.isEmpty())
                co_return value;
        co_return QString();
    }

    QCoro::Task<QString> visibleText(Ref document) {
        m_walkClock.start();
        const Node root = co_await describe(document);
        co_await walk(root, 0);
        co_return m_lines.join(u'\n').left(BrowserPage::maxText);
    }

private:
    struct Node {
        Ref ref;
        quint32 role = 0;
        bool editable = false;
        bool text = false;
        int length = 0;
    };

    static constexpr qsizetype describeBatch = 32;

    bool spent() const {
        return m_chars > BrowserPage::maxText - 1 || m_elements > BrowserPage::maxElements - 1;
    }
    bool goOn(int depth) const {
        return depth <= BrowserPage::maxDepth - 1 && !spent() &&
               m_walkClock.elapsed() < BrowserPage::walkMs && !late();
    }

    // What the walk needs of each object, asked for all of them at once.
    QCoro::Task<QList<Node>> describeAll(QList<Ref> refs) {
        std::vector<DBusCall> roles, states, interfaces, lengths;
        for (const Ref& ref : refs) {
            roles.push_back(send(ref, accessible, QStringLiteral("GetRole")));
            states.push_back(send(ref, accessible, QStringLiteral("GetState")));
            interfaces.push_back(send(ref, accessible, QStringLiteral("GetInterfaces")));
            lengths.push_back(property(ref, textInterface, QStringLiteral("CharacterCount")));
        }
        QList<Node> nodes;
        for (qsizetype i = 0; i < refs.size(); ++i) {
            const size_t k = size_t(i);
            Node node{refs.at(i)};
            node.role = uintOf(co_await roles[k].wait(), 0);
            node.editable = hasState(co_await states[k].wait(), stateEditable);
            node.text = stringsOf(co_await interfaces[k].wait()).contains(textInterface);
            node.length = intOf(co_await lengths[k].wait());
            nodes.append(node);
        }
        co_return nodes;
    }
    QCoro::Task<Node> describe(Ref ref) {
        QList<Ref> one;
        one.append(ref);
        const QList<Node> nodes = co_await describeAll(one);
        co_return nodes.constFirst();
    }

    // A node's own text, at most what the walk can still keep plus one mark for each child.
    DBusCall textOf(const Node& node, int children) {
        const int end = std::min(node.length, BrowserPage::maxText + children);
        return send(node.ref, textInterface, QStringLiteral("GetText"), {0, end});
    }

    void flush(QStringList& run) {
        const QString line = run.join(u' ').simplified();
        run.clear();
        if (line.isEmpty())
            return;
        m_lines.append(line);
        m_chars += int(line.size()) + 1;
    }

    // The text of `node`'s subtree. A node's own text holds a mark for each child it embeds (links,
    // paragraphs, ...): text between marks gathers into one line, and each child starts a new one.
    QCoro::Task<> walk(Node node, int depth) {
        if (!goOn(depth))
            co_return;
        const DBusCall listing = send(node.ref, accessible, QStringLiteral("GetChildren"));
        // No more children are asked about than the walk may still look at.
        const QList<Ref> childRefs =
            refsOf(co_await listing.wait()).mid(0, std::max(0, BrowserPage::maxElements - m_elements));
        QStringList pieces;
        if (node.text && node.length > 0) {
            const DBusCall text = textOf(node, int(childRefs.size()));
            pieces = stringOf(co_await text.wait()).split(embedded);
        }
        QList<Node> children;
        QStringList run;
        qsizetype next = 0;
        bool stop = false;
        for (qsizetype i = 0; i < pieces.size() && !stop; ++i) {
            if (!pieces.at(i).isEmpty())
                run.append(pieces.at(i));
            // Each mark stands for the next child.
            if (i + 1 < pieces.size()) {
                const bool known = co_await described(childRefs, children, next);
                if (known)
                    stop = co_await visit(children.at(next++), depth, run);
            }
        }
        // Children past the last mark follow the text.
        while (!stop) {
            const bool known = co_await described(childRefs, children, next);
            if (!known)
                break;
            stop = co_await visit(children.at(next++), depth, run);
        }
        flush(run);
    }

    // Whether `nodes` holds child `index`, describing the next batch of `refs` when it does not yet. A batch
    // at a time, so a slow browser still gives the text read before the walk's time ran out.
    QCoro::Task<bool> described(const QList<Ref>& refs, QList<Node>& nodes, qsizetype index) {
        if (index < nodes.size())
            co_return true;
        if (index >= refs.size() || m_walkClock.elapsed() >= BrowserPage::walkMs || late())
            co_return false;
        const QList<Ref> batch = refs.mid(nodes.size(), describeBatch);
        const QList<Node> more = co_await describeAll(batch);
        nodes.append(more);
        co_return index < nodes.size();
    }

    // One child of a walked node; whether the walk has spent its budget. Fields the user types into are
    // skipped whole, passwords included.
    QCoro::Task<bool> visit(Node child, int depth, QStringList& run) {
        ++m_elements;
        if (child.editable || child.role == roleEntry || child.role == rolePasswordText ||
            child.role == roleComboBox || child.role == roleSpinButton)
            co_return false;
        if ((child.role == roleStatic || child.role == roleLabel) && child.text) {
            const DBusCall text = textOf(child, 0);
            run.append(stringOf(co_await text.wait()).remove(embedded));
        } else {
            flush(run);
            co_await walk(child, depth + 1);
        }
        co_return spent();
    }

    QDBusConnection m_bus;
    const QElapsedTimer& m_clock;
    qint64 m_deadline;
    QElapsedTimer m_walkClock;
    QStringList m_lines;
    int m_chars = 0;
    int m_elements = 0;
};

BrowserPage::Outcome empty(const QString& reason) {
    return BrowserPage::Outcome{{}, reason};
}

} // namespace

BrowserPage::Kind BrowserPage::kindOfExecutable(const QString& executable) {
    static const QSet<QString> plain{QStringLiteral("firefox"), QStringLiteral("firefox-esr"),
                                     QStringLiteral("firefox-bin"), QStringLiteral("zen"),
                                     QStringLiteral("zen-bin")};
    static const QSet<QString> chromium{QStringLiteral("chromium"), QStringLiteral("chromium-browser"),
                                        QStringLiteral("chrome"),   QStringLiteral("google-chrome"),
                                        QStringLiteral("brave"),    QStringLiteral("brave-browser"),
                                        QStringLiteral("msedge"),   QStringLiteral("microsoft-edge"),
                                        QStringLiteral("vivaldi"),  QStringLiteral("vivaldi-bin"),
                                        QStringLiteral("opera")};
    QString name = QFileInfo(executable).fileName();
    // A program updated while it runs names its old file "... (deleted)".
    name.remove(QLatin1String(" (deleted)"));
    if (plain.contains(name))
        return Kind::browser;
    if (chromium.contains(name))
        return Kind::chromium;
    return Kind::other;
}

BrowserPage::Kind BrowserPage::kindOf(qint32 pid) {
    if (pid <= 0)
        return Kind::other;
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    const QString exe = QFile::symLinkTarget(proc + QStringLiteral("exe"));
    if (!exe.isEmpty())
        return kindOfExecutable(exe);
    QFile comm(proc + QStringLiteral("comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return Kind::other;
    return kindOfExecutable(QString::fromUtf8(comm.read(64)).trimmed());
}

QString BrowserPage::cleanURL(const QString& address) {
    QUrl url(address.trimmed());
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    url.setFragment(QString());
    url.setUserInfo(QString());
    if (url.hasQuery()) {
        static const QRegularExpression secret(
            QStringLiteral("token|key|auth|session|sig|secret|pass|code|otp|jwt|credential"),
            QRegularExpression::CaseInsensitiveOption);
        QStringList kept;
        for (const QString& item : url.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts)) {
            QString name = item.section(u'=', 0, 0);
            name.replace(u'+', u' ');
            if (!secret.match(QUrl::fromPercentEncoding(name.toUtf8())).hasMatch())
                kept.append(item);
        }
        url.setQuery(kept.isEmpty() ? QString() : kept.join(u'&'), QUrl::StrictMode);
    }
    const QString cleaned = url.toString(QUrl::FullyEncoded);
    if (cleaned.isEmpty())
        return {};
    return cleaned.left(maxURL);
}

QCoro::Task<BrowserPage::Outcome> BrowserPage::read(qint32 pid, QRectF rect, QDBusConnection session,
                                                    int deadlineMs) {
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] {
        return int(std::max<qint64>(0, std::min<qint64>(callMs, deadlineMs - clock.elapsed())));
    };
    if (pid <= 0)
        co_return empty(QStringLiteral("No process owns the region."));
    const std::optional<QString> address = co_await AccessibilityBus::address(session, left());
    if (!address)
        co_return empty(QStringLiteral("The accessibility bus did not answer."));
    const std::optional<QDBusConnection> bus = co_await connectTo(*address, left());
    if (!bus)
        co_return empty(QStringLiteral("The accessibility bus could not be reached."));
    Reader reader(*bus, clock, deadlineMs);
    const std::optional<Ref> app = co_await reader.findApp(pid);
    if (!app)
        co_return empty(reader.late() ? QStringLiteral("The browser did not answer in time.")
                                      : QStringLiteral("The browser has no accessibility tree."));
    const std::optional<Ref> window = co_await reader.findWindow(*app, nativeRect(rect));
    if (!window)
        co_return empty(QStringLiteral("The browser has no window there."));
    std::optional<Ref> document = co_await reader.findWebArea(*window);
    if (!document && kindOf(pid) == Kind::chromium && !reader.late()) {
        // A Chromium browser builds its page's tree once something asks for it.
        auto waited = Latch<bool>::make();
        QTimer::singleShot(std::min(retryMs, reader.timeout()), QCoreApplication::instance(),
                           [waited] { waited->set(true); });
        co_await waited->wait();
        document = co_await reader.findWebArea(*window);
    }
    const QString windowTitle = co_await reader.name(*window);
    if (!document)
        co_return empty(reader.late() ? QStringLiteral("The browser did not answer in time.")
                                      : QStringLiteral("The window shows no web page."));
    const QString url = cleanURL(co_await reader.address(*document));
    if (url.isEmpty())
        co_return empty(reader.late() ? QStringLiteral("The browser did not answer in time.")
                                      : QStringLiteral("The page is not an http or https page."));
    Result page{url, {}, {}};
    const QString documentName = co_await reader.name(*document);
    const QString descriptionProperty = QStringLiteral("Description");
    const QString description = co_await reader.name(*document, descriptionProperty);
    for (const QString& candidate : {documentName, description, windowTitle})
        if (const QString title = candidate.trimmed(); !title.isEmpty()) {
            page.title = title;
            break;
        }
    page.text = co_await reader.visibleText(*document);
    co_return Outcome{page, {}};
}

} // namespace nolvar
