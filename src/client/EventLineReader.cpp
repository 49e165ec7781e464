/*
 * Cuts a stream that arrives in chunks into lines and parses the JSON after each "data:". feed()
 * keeps an unfinished line in m_partial for the next call, and finish() handles a last line that
 * had no line ending. After "[DONE]" or an overlong line, further input is ignored.
 */
#include "client/EventLineReader.h"

#include <cstring>

namespace nolvar {

void EventLineReader::feed(const char* data, qsizetype size, std::vector<JSON>& out) {
    const char* p = data;
    const char* end = data + size;
    while (p < end && !m_done) {
        // The flag outlives the call, so a CR ending one chunk and an LF starting the next count
        // as one line ending.
        if (m_afterCR) {
            m_afterCR = false;
            if (*p == '\n') {
                ++p;
                continue;
            }
        }
        const char* start = p;
        while (p < end && *p != '\n' && *p != '\r')
            ++p;
        // Checked before appending, so the kept part never grows past m_maxLine.
        if (m_partial.size() + (p - start) > m_maxLine) {
            m_overflowed = true;
            m_done = true;
            m_partial = QByteArray();
            break;
        }
        if (p == end) {
            m_partial.append(start, p - start);
            break;
        }
        // A line that lies whole in this chunk is parsed in place, without a copy.
        if (m_partial.isEmpty()) {
            line(start, p - start, out);
        } else {
            m_partial.append(start, p - start);
            line(m_partial.constData(), m_partial.size(), out);
            m_partial.clear();
        }
        m_afterCR = *p == '\r';
        ++p;
    }
}

void EventLineReader::finish(std::vector<JSON>& out) {
    if (!m_done && !m_partial.isEmpty())
        line(m_partial.constData(), m_partial.size(), out);
    m_partial.clear();
}

void EventLineReader::line(const char* data, qsizetype size, std::vector<JSON>& out) {
    if (size < 5 || std::memcmp(data, "data:", 5) != 0)
        return;
    const char* p = data + 5;
    const char* end = data + size;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    while (end > p && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (end - p == 6 && std::memcmp(p, "[DONE]", 6) == 0) {
        m_done = true;
        return;
    }
    out.push_back(JSON::parse(p, end - p));
}

} // namespace nolvar
