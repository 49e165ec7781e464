// The three link parsers on any text: no crash, at most one parser takes a link, and the widgets' links
// carry any text through unchanged.
#include "client/GlanceLink.h"
#include "client/LinkComponents.h"
#include "client/SeanceLink.h"
#include "client/SettingsLink.h"
#include "client/WidgetLinks.h"

#include <cstddef>
#include <cstdint>

using namespace nolvar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const int taken = int(parseGlanceLink(text).has_value()) + int(parseSeanceLink(text).has_value()) +
                      int(parseSettingsLink(text).has_value());
    if (taken > 1)
        __builtin_trap();
    if (const std::optional<LinkComponents> components = LinkComponents::split(text))
        (void)queryValue(*components, QStringLiteral("id"));

    if (!text.isEmpty() &&
        parseGlanceLink(widgetLink(QStringLiteral("chat"), {{QStringLiteral("id"), text}})) !=
            GlanceLink::chat(text))
        __builtin_trap();
    const UpcomingMeeting meeting{QString(), text, text, {}, {}};
    if (parseSeanceLink(seanceLink(meeting, true)) != SeanceLink{text, text, true})
        __builtin_trap();
    if (parseSettingsLink(widgetLink(QStringLiteral("settings"), {{QStringLiteral("tab"), text}})) != text)
        __builtin_trap();
    return 0;
}
