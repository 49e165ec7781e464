#pragma once

#include "client/JSON.h"

#include <QByteArray>

#include <limits>
#include <vector>

namespace nolvar {

// Splits a server-sent event body into "data:" payloads. Lines end at LF, CR or CRLF, also across chunks;
// payloads are trimmed of spaces and tabs and read as JSON (null when not JSON); "[DONE]" ends the read.
// A line longer than the bound ends the read as overflowed, holding no more of it than the bound.
class EventLineReader {
public:
    explicit EventLineReader(qsizetype maxLine = std::numeric_limits<qsizetype>::max())
        : m_maxLine(maxLine) {}

    void feed(const char* data, qsizetype size, std::vector<JSON>& out);
    void feed(const QByteArray& bytes, std::vector<JSON>& out) { feed(bytes.constData(), bytes.size(), out); }
    // The body ended: a last line without a line end still counts.
    void finish(std::vector<JSON>& out);
    bool done() const { return m_done; }
    bool overflowed() const { return m_overflowed; }

private:
    void line(const char* data, qsizetype size, std::vector<JSON>& out);

    QByteArray m_partial;
    bool m_afterCR = false;
    bool m_done = false;
    bool m_overflowed = false;
    qsizetype m_maxLine;
};

} // namespace nolvar
