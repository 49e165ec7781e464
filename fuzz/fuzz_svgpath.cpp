#include "design/SVGPath.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// Any text is path data to the parser: it must never crash, hang or read out of bounds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const nolvar::SVGPath path = nolvar::SVGPath::parse(text);
    (void)path.path().boundingRect();
    return 0;
}
