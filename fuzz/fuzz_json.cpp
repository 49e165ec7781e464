// Any bytes parse to a value or null; whatever parses re-encodes and parses back to an equal value.
#include "client/JSON.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using nolvar::JSON;
    const JSON value = JSON::parse(reinterpret_cast<const char*>(data), qsizetype(size));
    if (value.isNull())
        return 0;
    const QByteArray encoded = value.encoded();
    const JSON again = JSON::parse(encoded);
    if (!(again == value) || again.encoded() != encoded)
        std::abort();
    (void)value.string();
    (void)value.number();
    (void)value.integer();
    (void)value.date();
    (void)qHash(value);
    return 0;
}
