// The glance reader on any bytes of the app-group file: no crash, and what it reads encodes and reads back.
#include "client/AppGroup.h"
#include "client/GlanceStore.h"
#include "client/UpcomingMeetingsStore.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace nolvar;

namespace {

// Far dates lose a millisecond to rounding on the way through seconds; the writer never makes them.
bool nearDates(const Glance& glance) {
    for (const GlanceEntry& entry : glance.entries) {
        if (entry.progressAt && std::abs(entry.progressAt->toMSecsSinceEpoch()) > 1000000000000000LL)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const JSONObject contents = AppGroup::contentsOf(bytes);
    const Glance glance = glanceIn(contents);

    const std::optional<JSON> encoded = glance.toJSON();
    if (!encoded)
        __builtin_trap();
    const std::optional<Glance> again = Glance::fromJSON(JSON::parse(encoded->encoded()));
    if (!again || (nearDates(glance) && *again != glance))
        __builtin_trap();

    // The same bytes as a bare glance document and as a meeting list.
    (void)Glance::fromJSON(JSON::parse(bytes));
    const JSON list = JSON::parse(bytes);
    for (const JSON& element : list.arrayValue())
        (void)UpcomingMeeting::fromJSON(element);
    return 0;
}
