#pragma once

#include "client/JSON.h"

#include <QByteArray>

#include <vector>

namespace nolvar {

// Splits a server-sent event body into "data:" payloads. Lines end at LF, CR or CRLF, also across chunks;
// payloads are trimmed of spaces and tabs and read as JSON (null when not JSON); "[DONE]" ends the read.
class EventLineReader {
public:
    void feed(const char* data, qsizetype size, std::vector<JSON>& out);
    void feed(const QByteArray& bytes, std::vector<JSON>& out) { feed(bytes.constData(), bytes.size(), out); }
    // The body ended: a last line without a line end still counts.
    void finish(std::vector<JSON>& out);
    bool done() const { return m_done; }

private:
    void line(const char* data, qsizetype size, std::vector<JSON>& out);

    QByteArray m_partial;
    bool m_afterCR = false;
    bool m_done = false;
};

} // namespace nolvar
