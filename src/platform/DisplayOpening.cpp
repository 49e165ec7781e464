#include "platform/DisplayOpening.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace nolvar {

namespace {

// One message Qt gave while the display was being opened, with copies of what its context points at.
struct Held {
    QtMsgType type;
    std::string file;
    std::string function;
    std::string category;
    int line;
    QString text;
};

struct Span {
    // Qt's threads may log while the main thread opens the display.
    std::mutex lock;
    bool open = false;
    QByteArray program;
    QtMessageHandler before = nullptr;
    QList<Held> held;
};

Span& span() {
    static Span state;
    return state;
}

// What the line says of the display asked for.
QByteArray displayAskedFor() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray x = qgetenv("DISPLAY");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return "the platform \"" + platform + "\" could not be started";
    if (x.isEmpty() && wayland.isEmpty())
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    QByteArray names;
    if (!x.isEmpty())
        names = "DISPLAY is \"" + x + "\"";
    if (!wayland.isEmpty())
        names += (names.isEmpty() ? "" : ", ") + QByteArray("WAYLAND_DISPLAY is \"") + wayland + "\"";
    return names;
}

// Whether Qt said it found no display to connect to, as its X and Wayland plugins say it.
bool foundNoDisplay(const QList<Held>& held) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    return std::any_of(held.begin(), held.end(), [](const Held& message) {
        return message.text.contains(QLatin1String("could not connect to display"), Qt::CaseInsensitive) ||
               message.text.contains(QLatin1String("Failed to create wl_display"), Qt::CaseInsensitive);
    });
}

// Qt's own line on why its platform plugin failed: its plugin loader's last word, else the fatal message's
// first line.
QString qtsLine(const QList<Held>& held, const QString& fatal) {
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        if (it->type != QtDebugMsg && it->text.contains(QLatin1String("platform plugin")))
            return it->text.section(QLatin1Char('\n'), 0, 0).trimmed();
    return fatal.section(QLatin1Char('\n'), 0, 0).trimmed();
}

void sayHeld(QtMessageHandler handler, const QList<Held>& held) {
    for (const Held& message : held) {
        const QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                                         message.category.c_str());
        handler(message.type, context, message.text);
    }
}

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    Span& state = span();
    std::unique_lock<std::mutex> guard(state.lock);
    if (!state.open) {
        // The display opened while this message was on its way: it goes where messages go now.
        const QtMessageHandler before = state.before;
        guard.unlock();
        before(type, context, text);
        return;
    }
    if (type != QtFatalMsg) {
        state.held.append(Held{type, context.file ? context.file : "",
                               context.function ? context.function : "",
                               context.category ? context.category : "", context.line, text});
        return;
    }
    // Qt's one fatal message before a display is open says that no platform plugin could be started: for
    // want of a display, or for a reason of Qt's own (a plugin that fails to load), which it names.
    if (text.contains(QLatin1String("platform plugin"))) {
        if (foundNoDisplay(state.held))
            std::fprintf(stderr, "%s: no display could be opened (%s).\n", state.program.constData(),
                         displayAskedFor().constData());
        else
            std::fprintf(stderr, "%s: %s\n", state.program.constData(),
                         qtsLine(state.held, text).toLocal8Bit().constData());
        std::fflush(stderr);
        // Nothing else runs: the application object is half made.
        std::_Exit(1);
    }
    sayHeld(state.before, std::exchange(state.held, {}));
    state.before(type, context, text);
}

} // namespace

DisplayOpening::DisplayOpening(const char* program) {
    Span& state = span();
    const std::lock_guard<std::mutex> guard(state.lock);
    QByteArray name(program ? program : "");
    state.program = name.mid(name.lastIndexOf('/') + 1);
    state.held.clear();
    state.before = qInstallMessageHandler(hold);
    state.open = true;
}

DisplayOpening::~DisplayOpening() {
    opened();
}

void DisplayOpening::opened() {
    Span& state = span();
    const std::lock_guard<std::mutex> guard(state.lock);
    if (!state.open)
        return;
    // Said with the lock held, so that what a thread says next comes after what it said before.
    sayHeld(state.before, std::exchange(state.held, {}));
    state.open = false;
    qInstallMessageHandler(state.before);
}

} // namespace nolvar
