// Markdown::parse, cells and attributed over arbitrary text: no crash, no hang, and every block holds
// something (a parse step always consumes at least one line).
#include "design/Markdown.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<nolvar::Markdown::Block> blocks = nolvar::Markdown::parse(text);
    if (blocks.size() > text.count(QLatin1Char('\n')) + 1)
        std::abort();
    for (const auto& block : blocks) {
        using Kind = nolvar::Markdown::Block::Kind;
        if (block.kind == Kind::paragraph && block.lines.isEmpty())
            std::abort();
        if (block.kind == Kind::list && block.items.isEmpty())
            std::abort();
        if (block.kind == Kind::table && block.head.isEmpty())
            std::abort();
    }
    QString joined;
    for (const auto& run : nolvar::Markdown::attributed(text))
        joined += run.text;
    if (joined.size() > text.size())
        std::abort();
    nolvar::Markdown::cells(text);
    return 0;
}
