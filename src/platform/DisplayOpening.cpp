#include "platform/DisplayOpening.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>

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

void sayHeld(const Span& state) {
    for (const Held& message : state.held) {
        const QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                                         message.category.c_str());
        state.before(message.type, context, message.text);
    }
}

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    Span& state = span();
    if (type != QtFatalMsg) {
        state.held.append(Held{type, context.file ? context.file : "",
                               context.function ? context.function : "",
                               context.category ? context.category : "", context.line, text});
        return;
    }
    // Qt's one fatal message before a display is open says that no platform plugin could be started.
    if (text.contains(QLatin1String("platform plugin"))) {
        std::fprintf(stderr, "%s: no display could be opened (%s).\n", state.program.constData(),
                     displayAskedFor().constData());
        std::fflush(stderr);
        // Nothing else runs: the application object is half made.
        std::_Exit(1);
    }
    sayHeld(state);
    state.before(type, context, text);
}

} // namespace

DisplayOpening::DisplayOpening(const char* program) {
    Span& state = span();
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
    if (!state.open)
        return;
    state.open = false;
    qInstallMessageHandler(state.before);
    sayHeld(state);
    state.held.clear();
}

} // namespace nolvar
