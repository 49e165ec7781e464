/*
 * Reads JSON text into values, answers strict and lenient questions about them, and writes them
 * back as UTF-8. Parsing runs through one recursive-descent parser that must use up the entire
 * input; a syntax error turns the whole result into null. Objects keep their members in a vector
 * sorted by NFC key without duplicates, and lookup, equality and hashing rest on that order.
 * Arrays and objects sit behind shared pointers to const, so a change builds a new container.
 * Numbers are held as double and converted without regard to the process locale.
 */
#include "client/JSON.h"

#include <QHashFunctions>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string_view>
#include <unordered_map>

namespace nolvar {

namespace {

// The accessors return these by reference when a value is of another kind, so they must stay
// unchanged and outlive the callers.
const QString kEmptyString;
const JSONArray kEmptyArray;
const JSONObject kEmptyObject;

// Characters below U+0300 never change under NFC and never compose with each other.
bool belowCombiningMarks(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x300)
            return false;
    return true;
}

// Brings a key to NFC so that two spellings of one text meet in one member: "e" followed by U+0301
// becomes U+00E9. A key that enters an object or is looked up without this would be missed by the
// binary search.
QString normalizedKey(QString key) {
    if (belowCombiningMarks(key))
        return key;
    return key.normalized(QString::NormalizationForm_C);
}

// A process locale may use a decimal comma, and strtod would then stop at the point in "1.5". The
// C locale is made once, on first use, and kept.
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

// Decodes UTF-8 that the parser has already validated. QString::fromUtf8 would drop a leading U+FEFF,
// which inside a JSON string is text like any other.
QString decodeUtf8(const char* data, qsizetype size) {
    // UTF-8 never needs more UTF-16 units than it has bytes: one to three bytes give one unit,
    // four bytes give two. The byte count is therefore room enough, and truncate cuts off the
    // rest.
    QString out(size, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* end = p + size;
    while (p < end) {
        // The lead byte alone tells the length, and the bytes after it are read without a bounds
        // check, which is why the input has to be validated first. E2 82 AC gives the parts 2, 02
        // and 2C, together U+20AC.
        unsigned c = *p;
        if (c < 0x80) {
            *o++ = char16_t(c);
            ++p;
        } else if (c < 0xE0) {
            *o++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c < 0xF0) {
            *o++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            const char32_t cp = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *o++ = QChar::highSurrogate(cp);
            *o++ = QChar::lowSurrogate(cp);
            p += 4;
        }
    }
    out.truncate(o - reinterpret_cast<char16_t*>(out.data()));
    return out;
}

bool lessKey(const JSONObject::Member& a, const JSONObject::Member& b) { return a.first < b.first; }

// Sorts members by key; of equal keys the one entered last wins.
void sortMembers(std::vector<JSONObject::Member>& members) {
    // Members already in order need no second vector. The neighbour check is there because
    // is_sorted also accepts equal keys.
    if (std::is_sorted(members.begin(), members.end(), lessKey) &&
        std::adjacent_find(members.begin(), members.end(), [](const auto& a, const auto& b) {
            return a.first == b.first;
        }) == members.end())
        return;
    // A stable sort keeps equal keys in order of entry, so the later value overwrites the earlier:
    // a:1, b:2, a:3 sorts to a:1, a:3, b:2 and ends as a:3, b:2.
    std::stable_sort(members.begin(), members.end(), lessKey);
    std::vector<JSONObject::Member> unique;
    unique.reserve(members.size());
    for (auto& m : members) {
        if (!unique.empty() && unique.back().first == m.first)
            unique.back().second = std::move(m.second);
        else
            unique.push_back(std::move(m));
    }
    members.swap(unique);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// JSONObject

JSONObject::JSONObject(std::initializer_list<Member> pairs) {
    m_members.reserve(pairs.size());
    for (const auto& p : pairs)
        m_members.emplace_back(normalizedKey(p.first), p.second);
    sortMembers(m_members);
}

// Keys that differ as given may become equal once normalized, so sorting and merging must come
// last.
JSONObject::JSONObject(std::vector<Member> pairs) : m_members(std::move(pairs)) {
    for (auto& m : m_members)
        m.first = normalizedKey(std::move(m.first));
    sortMembers(m_members);
}

// Binary search over the sorted members. The pointer leads into the vector and holds only until
// the object is next changed.
const JSON* JSONObject::find(const QString& key) const {
    const QString k = normalizedKey(key);
    auto it = std::lower_bound(m_members.begin(), m_members.end(), k,
                               [](const Member& m, const QString& v) { return m.first < v; });
    if (it == m_members.end() || it->first != k)
        return nullptr;
    return &it->second;
}

// Gives null for a missing key as well as for a key that holds null; find tells the two apart.
JSON JSONObject::value(const QString& key) const {
    const JSON* v = find(key);
    return v ? *v : JSON();
}

// The search yields either the member to overwrite or the place where the new one keeps the vector
// sorted. An insert in the middle shifts all members after it.
void JSONObject::insert(QString key, JSON value) {
    key = normalizedKey(std::move(key));
    auto it = std::lower_bound(m_members.begin(), m_members.end(), key,
                               [](const Member& m, const QString& v) { return m.first < v; });
    if (it != m_members.end() && it->first == key)
        it->second = std::move(value);
    else
        m_members.emplace(it, std::move(key), std::move(value));
}

bool JSONObject::remove(const QString& key) {
    const QString k = normalizedKey(key);
    auto it = std::lower_bound(m_members.begin(), m_members.end(), k,
                               [](const Member& m, const QString& v) { return m.first < v; });
    if (it == m_members.end() || it->first != k)
        return false;
    m_members.erase(it);
    return true;
}

QStringList JSONObject::keys() const {
    QStringList out;
    out.reserve(size());
    for (const auto& m : m_members)
        out.append(m.first);
    return out;
}

// Both sides are sorted and free of duplicates, so walking them in step compares them whatever
// order their members were entered in.
bool operator==(const JSONObject& a, const JSONObject& b) {
    if (a.m_members.size() != b.m_members.size())
        return false;
    for (size_t i = 0; i < a.m_members.size(); ++i)
        if (a.m_members[i].first != b.m_members[i].first || !(a.m_members[i].second == b.m_members[i].second))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Parser

class JSONParser {
public:
    // The input must outlive the parser: m_p walks through it and m_keys holds views into it.
    JSONParser(const char* begin, const char* end) : m_p(begin), m_end(end) {}

    // A byte order mark is skipped only at the very start. After the one value only white space
    // may follow, so "1 2" fails.
    bool document(JSON& out) {
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
        skipSpace();
        if (!value(out, 0))
            return false;
        skipSpace();
        return m_p == m_end;
    }

private:
    const char* m_p;
    const char* m_end;
    // Replies repeat the same keys many times; sharing one QString per key saves an allocation each.
    std::unordered_map<std::string_view, QString> m_keys;

    void skipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // The length is compared first, so a text cut off after "tru" fails instead of being read past
    // its end.
    bool literal(const char* word, size_t n) {
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            return false;
        m_p += n;
        return true;
    }

    // Chooses the reader by the first byte; white space must already be skipped. `out` may be set
    // even when the answer is false, since the words are checked after the assignment, so a failed
    // result must be dropped. Depth counts the open containers.
    bool value(JSON& out, int depth) {
        if (m_p >= m_end)
            return false;
        switch (*m_p) {
        case 'n':
            out = JSON();
            return literal("null", 4);
        case 't':
            out = JSON(true);
            return literal("true", 4);
        case 'f':
            out = JSON(false);
            return literal("false", 5);
        case '"': {
            QString s;
            if (!string(s))
                return false;
            out.m_value = std::move(s);
            return true;
        }
        case '[':
            return array(out, depth + 1);
        case '{':
            return object(out, depth + 1);
        default:
            return number(out);
        }
    }

    // Checks the JSON grammar by hand, because the conversion functions accept more than JSON
    // allows, such as "inf". Only text that passed is converted.
    bool number(JSON& out) {
        const char* start = m_p;
        const char* p = m_p;
        bool negative = false;
        if (p < m_end && *p == '-') {
            negative = true;
            ++p;
        }
        if (p >= m_end)
            return false;
        const char* digits = p;
        // A leading zero ends the integer part: "012" reads as 0, and the caller then fails on the
        // 1 that follows.
        if (*p == '0') {
            ++p;
        } else if (*p >= '1' && *p <= '9') {
            while (p < m_end && *p >= '0' && *p <= '9')
                ++p;
        } else {
            return false;
        }
        bool integral = true;
        if (p < m_end && *p == '.') {
            integral = false;
            ++p;
            const char* f = p;
            while (p < m_end && *p >= '0' && *p <= '9')
                ++p;
            if (p == f)
                return false;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            integral = false;
            ++p;
            if (p < m_end && (*p == '+' || *p == '-'))
                ++p;
            const char* e = p;
            while (p < m_end && *p >= '0' && *p <= '9')
                ++p;
            if (p == e)
                return false;
        }
        m_p = p;
        // Doubles hold integers exactly up to 2^53, which has 16 digits, so 15 digits can be added
        // up without rounding. The sign is applied to the double, not to v, so "-0" stays a
        // negative zero.
        if (integral && p - digits <= 15) {
            qint64 v = 0;
            for (const char* d = digits; d < p; ++d)
                v = v * 10 + (*d - '0');
            out.m_value = negative ? -double(v) : double(v);
            return true;
        }
        double d = 0;
        auto [ptr, ec] = std::from_chars(start, p, d);
        if (ec == std::errc::result_out_of_range) {
            // Underflow reads as the nearest representable value. Overflow is no number we can hold: that one
            // value reads as null, and the document around it still parses.
            std::string text(start, p);
            // strtod needs a terminated string, hence the copy. It also tells the two cases apart:
            // "1e-400" gives 0 and is kept, "1e400" gives infinity.
            d = strtod_l(text.c_str(), nullptr, cLocale());
            if (!std::isfinite(d)) {
                out.m_value = std::monostate{};
                return true;
            }
        } else if (ec != std::errc() || ptr != p) {
            return false;
        }
        out.m_value = d;
        return true;
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Moves m_p only when all four digits are good. The bound is the end of the input, but a
    // closing quote is no hex digit, so an escape that is too short fails there.
    bool hex4(char16_t& out) {
        if (m_end - m_p < 4)
            return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            int h = hexDigit(m_p[i]);
            if (h < 0)
                return false;
            v = v * 16 + unsigned(h);
        }
        m_p += 4;
        out = char16_t(v);
        return true;
    }

    // Validates one UTF-8 sequence starting at p (a byte >= 0x80); returns its length or 0.
    static int utf8Sequence(const unsigned char* p, const unsigned char* end) {
        unsigned char c = p[0];
        int n;
        unsigned min;
        unsigned cp;
        // C0 and C1 could begin only overlong forms, and bytes above F4 only values past U+10FFFF,
        // so none of them starts a sequence. min is the lowest code point that needs the length in
        // question.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
            min = 0x80;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            min = 0x800;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            min = 0x10000;
            cp = c & 0x07;
        } else {
            return 0;
        }
        if (end - p < n)
            return 0;
        for (int i = 1; i < n; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return 0;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // E0 80 80 decodes to 0, below 0x800, and is refused as overlong. ED A0 80 decodes to
        // U+D800, a surrogate, which UTF-8 may not hold.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return 0;
        return n;
    }

    // Scans a string body; sets `plain` when it holds no escapes, `ascii` when every byte is ASCII.
    bool scanString(const char*& close, bool& plain, bool& ascii) {
        // Works on its own pointer and leaves m_p at the start of the body, because string goes
        // over the same bytes again once the end is known.
        const auto* p = reinterpret_cast<const unsigned char*>(m_p);
        const auto* end = reinterpret_cast<const unsigned char*>(m_end);
        plain = true;
        ascii = true;
        while (p < end) {
            unsigned char c = *p;
            if (c == '"') {
                close = reinterpret_cast<const char*>(p);
                return true;
            }
            // JSON allows control characters in a string only as escapes, so a raw line break
            // fails here.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                plain = false;
                if (p + 1 >= end)
                    return false;
                // Steps over the escaped byte so that an escaped quote does not end the string.
                // Whether the escape is a known one is decided later, in string.
                p += 2;
                continue;
            }
            if (c >= 0x80) {
                ascii = false;
                int n = utf8Sequence(p, end);
                if (n == 0)
                    return false;
                p += n;
                continue;
            }
            ++p;
        }
        return false;
    }

    // Finds the closing quote first, then takes a body without escapes in one go or decodes it
    // piece by piece. On success m_p is just past the closing quote. With isKey the result is in
    // NFC, as the sorting of members expects.
    bool string(QString& out, bool isKey = false) {
        ++m_p; // opening quote
        const char* close = nullptr;
        bool plain = false;
        bool ascii = false;
        if (!scanString(close, plain, ascii))
            return false;
        if (plain) {
            const qsizetype len = close - m_p;
            // The raw bytes serve as the cache key, so a repeated key is found before any
            // decoding. The normalized form is stored, and a hit needs no further work. Keys that
            // are longer or hold escapes bypass the cache.
            if (isKey && len <= 64) {
                std::string_view view(m_p, size_t(len));
                auto it = m_keys.find(view);
                if (it == m_keys.end()) {
                    QString k = ascii ? QString::fromLatin1(m_p, len) : decodeUtf8(m_p, len);
                    it = m_keys.emplace(view, normalizedKey(std::move(k))).first;
                }
                out = it->second;
            } else {
                out = ascii ? QString::fromLatin1(m_p, len) : decodeUtf8(m_p, len);
                if (isKey)
                    out = normalizedKey(std::move(out));
            }
            m_p = close + 1;
            return true;
        }
        QString s;
        // An escape is always longer than the text it yields, so the raw length is room enough.
        s.reserve(close - m_p);
        while (m_p < close) {
            // A run ends at a backslash or at the closing quote, both ASCII, so it never cuts a
            // UTF-8 sequence in two.
            const char* run = m_p;
            while (m_p < close && *m_p != '\\')
                ++m_p;
            if (m_p > run)
                s.append(decodeUtf8(run, m_p - run));
            if (m_p >= close)
                break;
            ++m_p; // backslash
            char e = *m_p++;
            switch (e) {
            case '"':
                s.append(QChar('"'));
                break;
            case '\\':
                s.append(QChar('\\'));
                break;
            case '/':
                s.append(QChar('/'));
                break;
            case 'b':
                s.append(QChar('\b'));
                break;
            case 'f':
                s.append(QChar('\f'));
                break;
            case 'n':
                s.append(QChar('\n'));
                break;
            case 'r':
                s.append(QChar('\r'));
                break;
            case 't':
                s.append(QChar('\t'));
                break;
            case 'u': {
                char16_t u = 0;
                if (!hex4(u))
                    return false;
                // A code point past U+FFFF comes as two escapes: D83D followed by DE00 is U+1F600.
                // The low half must follow at once, six bytes long with its backslash and "u"; a
                // half on its own fails the document.
                if (QChar::isHighSurrogate(u)) {
                    char16_t low = 0;
                    if (close - m_p < 6 || m_p[0] != '\\' || m_p[1] != 'u')
                        return false;
                    m_p += 2;
                    if (!hex4(low) || !QChar::isLowSurrogate(low))
                        return false;
                    s.append(QChar(u));
                    s.append(QChar(low));
                } else if (QChar::isLowSurrogate(u)) {
                    return false;
                } else {
                    s.append(QChar(u));
                }
                break;
            }
            default:
                return false;
            }
        }
        m_p = close + 1;
        out = isKey ? normalizedKey(std::move(s)) : std::move(s);
        return true;
    }

    // On entry m_p is on the opening bracket and depth already counts this array. The limit bounds
    // the recursion, since each nested container adds another round of calls through value.
    bool array(JSON& out, int depth) {
        if (depth > JSON::maxDepth)
            return false;
        ++m_p;
        JSONArray items;
        skipSpace();
        // The empty array is settled before the loop, which demands a value each time round. That
        // is also why "[1,]" fails: value finds a bracket where an item should start.
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            out = JSON(std::move(items));
            return true;
        }
        for (;;) {
            skipSpace();
            JSON item;
            if (!value(item, depth))
                return false;
            items.push_back(std::move(item));
            skipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == ']') {
                ++m_p;
                break;
            }
            return false;
        }
        out = JSON(std::move(items));
        return true;
    }

    bool object(JSON& out, int depth) {
        if (depth > JSON::maxDepth)
            return false;
        ++m_p;
        JSONObject obj;
        // Members are collected in the order of the text and sorted once at the closing brace,
        // which spares the shifting that insert would do. Until then the object must not be
        // searched.
        auto& members = obj.m_members;
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            out = JSON(std::move(obj));
            return true;
        }
        for (;;) {
            skipSpace();
            // A quote is required after a comma too, so a trailing comma fails.
            if (m_p >= m_end || *m_p != '"')
                return false;
            QString key;
            if (!string(key, true))
                return false;
            skipSpace();
            if (m_p >= m_end || *m_p != ':')
                return false;
            ++m_p;
            skipSpace();
            JSON item;
            if (!value(item, depth))
                return false;
            members.emplace_back(std::move(key), std::move(item));
            skipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == '}') {
                ++m_p;
                break;
            }
            return false;
        }
        // Also settles repeated keys: {"a":1,"a":2} keeps 2.
        sortMembers(members);
        out = JSON(std::move(obj));
        return true;
    }
};

// ---------------------------------------------------------------------------------------------------------
// Encoder

namespace {

void appendNumberText(QByteArray& out, double d) {
    char buf[64];
    // The shortest form of to_chars may choose an exponent, and 100000 would become "1e+05", so
    // whole numbers below 1e15 are written as integers. Negative zero comes out as "0".
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 1e15) {
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, qint64(d));
        out.append(buf, ptr - buf);
        return;
    }
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // such as "0.1".
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, ptr - buf);
}

// Text outside ASCII goes out as UTF-8, not as escapes. The length comes from size, so an embedded
// null is written as an escape and does not end the text.
void appendString(QByteArray& out, const QString& s) {
    static const char* hex = "0123456789abcdef";
    out.append('"');
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const char16_t* end = p + s.size();
    while (p < end) {
        char16_t c = *p++;
        if (c < 0x80) {
            switch (c) {
            case '"':
                out.append("\\\"", 2);
                break;
            case '\\':
                out.append("\\\\", 2);
                break;
            case '/':
                out.append("\\/", 2);
                break;
            case '\b':
                out.append("\\b", 2);
                break;
            case '\f':
                out.append("\\f", 2);
                break;
            case '\n':
                out.append("\\n", 2);
                break;
            case '\r':
                out.append("\\r", 2);
                break;
            case '\t':
                out.append("\\t", 2);
                break;
            default:
                if (c < 0x20) {
                    // Both hex digits come from the one value: 0x1F gives 1 and f, so the escape
                    // ends in 001f.
                    char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                    out.append(esc, 6);
                } else {
                    out.append(char(c));
                }
            }
            continue;
        }
        // p already points at the next unit, so a pair is taken together: D83D and DE00 make
        // U+1F600, written as F0 9F 98 80.
        char32_t cp = c;
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
            cp = QChar::surrogateToUcs4(c, *p++);
        else if (QChar::isSurrogate(c))
            cp = 0xFFFD; // a lone surrogate cannot be written as UTF-8
        char buf[4];
        int n;
        if (cp < 0x800) {
            buf[0] = char(0xC0 | (cp >> 6));
            buf[1] = char(0x80 | (cp & 0x3F));
            n = 2;
        } else if (cp < 0x10000) {
            buf[0] = char(0xE0 | (cp >> 12));
            buf[1] = char(0x80 | ((cp >> 6) & 0x3F));
            buf[2] = char(0x80 | (cp & 0x3F));
            n = 3;
        } else {
            buf[0] = char(0xF0 | (cp >> 18));
            buf[1] = char(0x80 | ((cp >> 12) & 0x3F));
            buf[2] = char(0x80 | ((cp >> 6) & 0x3F));
            buf[3] = char(0x80 | (cp & 0x3F));
            n = 4;
        }
        out.append(buf, n);
    }
    out.append('"');
}

// Writes depth first into `out`. False means that a number was not finite, which JSON cannot
// express; `out` then holds a text broken off in the middle, which the caller must drop.
bool encodeValue(QByteArray& out, const JSON& v) {
    switch (v.kind()) {
    case JSON::Kind::Null:
        out.append("null", 4);
        return true;
    case JSON::Kind::Bool:
        if (v.boolValue())
            out.append("true", 4);
        else
            out.append("false", 5);
        return true;
    case JSON::Kind::Number:
        if (!std::isfinite(v.numberValue()))
            return false;
        appendNumberText(out, v.numberValue());
        return true;
    case JSON::Kind::String:
        appendString(out, v.stringValue());
        return true;
    case JSON::Kind::Array: {
        out.append('[');
        bool first = true;
        for (const JSON& item : v.arrayValue()) {
            if (!first)
                out.append(',');
            first = false;
            if (!encodeValue(out, item))
                return false;
        }
        out.append(']');
        return true;
    }
    case JSON::Kind::Object: {
        out.append('{');
        bool first = true;
        // Members go out in key order, so the order in which they were entered leaves no trace in
        // the text.
        for (const auto& [key, item] : v.objectValue()) {
            if (!first)
                out.append(',');
            first = false;
            appendString(out, key);
            out.append(':');
            if (!encodeValue(out, item))
                return false;
        }
        out.append('}');
        return true;
    }
    }
    return false;
}

// isDigit also accepts the digits of other scripts, which lie above '9', so the tests together
// leave only 0 to 9. The caller must make sure that both positions are within the text.
int twoDigits(const QString& s, int at) {
    QChar a = s[at], b = s[at + 1];
    if (!a.isDigit() || !b.isDigit() || a.unicode() > '9' || b.unicode() > '9')
        return -1;
    return (a.unicode() - '0') * 10 + (b.unicode() - '0');
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// JSON

JSON::JSON(Array a) : m_value(std::make_shared<const Array>(std::move(a))) {}

JSON::JSON(Object o) : m_value(std::make_shared<const Object>(std::move(o))) {}

JSON JSON::object(std::initializer_list<std::pair<QString, JSON>> pairs) { return JSON(Object(pairs)); }

JSON JSON::array(std::initializer_list<JSON> items) { return JSON(Array(items)); }

JSON JSON::fromStrings(const QStringList& list) {
    Array items;
    items.reserve(size_t(list.size()));
    for (const QString& s : list)
        items.emplace_back(s);
    return JSON(std::move(items));
}

JSON JSON::parse(const QByteArray& utf8) { return parse(utf8.constData(), utf8.size()); }

// Empty input, broken text and the text "null" all give null, and the caller cannot tell them
// apart. The result holds its own copy of the text, so the data may go away after the call.
JSON JSON::parse(const char* data, qsizetype size) {
    if (!data || size <= 0)
        return JSON();
    JSON out;
    JSONParser parser(data, data + size);
    if (!parser.document(out))
        return JSON();
    return out;
}

QByteArray JSON::encoded() const {
    QByteArray out;
    // A single number that is not finite, however deep, turns the whole text into "null".
    if (!encodeValue(out, *this))
        return QByteArrayLiteral("null");
    return out;
}

// Strict, unlike number and string below: the number 1 and the text "true" both give false here.
bool JSON::boolValue() const {
    const bool* b = std::get_if<bool>(&m_value);
    return b && *b;
}

double JSON::numberValue() const {
    const double* d = std::get_if<double>(&m_value);
    return d ? *d : 0.0;
}

// The reference leads into this value or to the shared empty string, so it must not be kept once
// the value changes or goes away.
const QString& JSON::stringValue() const {
    const QString* s = std::get_if<QString>(&m_value);
    return s ? *s : kEmptyString;
}

const JSON::Array& JSON::arrayValue() const {
    const auto* a = std::get_if<std::shared_ptr<const Array>>(&m_value);
    return a ? **a : kEmptyArray;
}

const JSON::Object& JSON::objectValue() const {
    const auto* o = std::get_if<std::shared_ptr<const Object>>(&m_value);
    return o ? **o : kEmptyObject;
}

// Anything that is not an object answers null as well, so lookups can be chained without a check
// between them.
JSON JSON::member(const QString& key) const {
    if (!isObject())
        return JSON();
    return objectValue().value(key);
}

// Lenient reading as text: true gives "true" and 3.0 gives "3". An empty string counts as no
// value, just like null and the containers.
std::optional<QString> JSON::string() const {
    switch (kind()) {
    case Kind::Bool:
        return boolValue() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Number:
        return numberText(numberValue());
    case Kind::String:
        if (stringValue().isEmpty())
            return std::nullopt;
        return stringValue();
    default:
        return std::nullopt;
    }
}

QString JSON::text() const {
    if (isString())
        return stringValue();
    return string().value_or(QString());
}

// Lenient reading as a number: true counts as 1, and a string must be a number from end to end, so
// "12" gives 12 and "12 km" gives none.
std::optional<double> JSON::number() const {
    switch (kind()) {
    case Kind::Bool:
        return boolValue() ? 1.0 : 0.0;
    case Kind::Number:
        return numberValue();
    case Kind::String:
        return readNumber(stringValue());
    default:
        return std::nullopt;
    }
}

std::optional<qint64> JSON::integer() const {
    std::optional<double> d = number();
    // readNumber lets texts such as "inf" and "nan" through, so they are stopped here.
    if (!d || !std::isfinite(*d))
        return std::nullopt;
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. The upper bound is 2^63, one more than
    // qint64 can hold, hence the >=, while -2^63 itself still fits. Converting a double outside
    // this range would be undefined.
    double t = std::trunc(*d);
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(t);
}

std::optional<QDateTime> JSON::date() const {
    std::optional<QString> s = string();
    // string also turns booleans and numbers into text, so the kind has to be checked as well.
    if (!s || !isString())
        return std::nullopt;
    return readDate(*s);
}

// Changes a copy of the container and takes it over, so other values that share the old one keep
// what they had. A value that is not an object loses its content and becomes an object with this
// one member. Each call copies all members, which adds up in a loop.
void JSON::set(const QString& key, JSON value) {
    Object obj = isObject() ? objectValue() : Object();
    obj.insert(key, std::move(value));
    *this = JSON(std::move(obj));
}

// Copies as set does; a value that is not an array starts again from an empty one.
void JSON::append(JSON value) {
    Array items = isArray() ? arrayValue() : Array();
    items.push_back(std::move(value));
    *this = JSON(std::move(items));
}

QString JSON::numberText(double d) {
    QByteArray out;
    appendNumberText(out, d);
    return QString::fromLatin1(out);
}

std::optional<double> JSON::readNumber(const QString& text) {
    // strtod would skip leading white space, so it is refused beforehand.
    if (text.isEmpty() || text.front().isSpace())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    const char* begin = bytes.constData();
    char* end = nullptr;
    double d = strtod_l(begin, &end, cLocale());
    // The whole text must be used up: "1.5x" stops after 1.5 and gives none.
    if (end == begin || end != begin + bytes.size())
        return std::nullopt;
    return d;
}

// Reads the layout by position. The shortest form has 19 characters up to the seconds and a "Z",
// and the length check for these 20 also covers the fixed positions read below. The zone is
// required, and the result is in UTC.
std::optional<QDateTime> JSON::readDate(const QString& s) {
    // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)
    if (s.size() < 20)
        return std::nullopt;
    int y1 = twoDigits(s, 0), y2 = twoDigits(s, 2);
    if (y1 < 0 || y2 < 0 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    int month = twoDigits(s, 5), day = twoDigits(s, 8);
    int hour = twoDigits(s, 11), minute = twoDigits(s, 14), second = twoDigits(s, 17);
    if (month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    qsizetype i = 19;
    int msec = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        qsizetype start = i;
        // The scale runs 100, 10, 1 and then 0, so digits past the milliseconds are accepted but
        // cut off, not rounded: ".1239" gives 123.
        int scale = 100;
        while (i < s.size() && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
            msec += (s[i].unicode() - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == start)
            return std::nullopt;
    }
    if (i >= s.size())
        return std::nullopt;
    int offsetSeconds = 0;
    if (s[i] == 'Z') {
        ++i;
    } else if (s[i] == '+' || s[i] == '-') {
        // Exactly a sign, two digits, a colon and two digits must remain, so "+0200" is refused
        // and the reads below stay within the text.
        if (s.size() - i != 6 || s[i + 3] != ':')
            return std::nullopt;
        int oh = twoDigits(s, int(i + 1)), om = twoDigits(s, int(i + 4));
        if (oh < 0 || om < 0 || oh > 23 || om > 59)
            return std::nullopt;
        offsetSeconds = (oh * 3600 + om * 60) * (s[i] == '-' ? -1 : 1);
        i += 6;
    } else {
        return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    // So far the pairs are only known to be digits; QDate and QTime judge the ranges, so February
    // 30 or second 60 gives none. The year is joined from its halves: 20 * 100 + 24 is 2024.
    QDate date(y1 * 100 + y2, month, day);
    QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The offset tells how far local time is ahead of UTC, so it is taken off: 10:00 at +02:00
    // less 7200 seconds is 08:00 UTC.
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds);
}

// U+00E9 equals "e" followed by U+0301, as both have the same NFC form. Identical texts, and pairs
// that lie wholly below U+0300, are decided without the cost of normalizing.
bool canonicallyEqual(const QString& a, const QString& b) {
    if (a == b)
        return true;
    if (belowCombiningMarks(a) && belowCombiningMarks(b))
        return false;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool operator==(const JSON& a, const JSON& b) {
    // The comparison is strict about kinds: 1, "1" and true all differ, although number reads each
    // of them as 1.
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case JSON::Kind::Null:
        return true;
    case JSON::Kind::Bool:
        return a.boolValue() == b.boolValue();
    case JSON::Kind::Number:
        return a.numberValue() == b.numberValue();
    case JSON::Kind::String:
        return canonicallyEqual(a.stringValue(), b.stringValue());
    case JSON::Kind::Array: {
        const auto& x = a.arrayValue();
        const auto& y = b.arrayValue();
        // Two values may share one container, and then no walk through it is needed.
        if (&x == &y)
            return true;
        return x == y;
    }
    case JSON::Kind::Object: {
        const auto& x = a.objectValue();
        const auto& y = b.objectValue();
        if (&x == &y)
            return true;
        return x == y;
    }
    }
    return false;
}

// Has to agree with operator==, under which strings with the same NFC form are equal, so they are
// hashed in that form. The constants mixed into the seed set the kinds apart, such as an empty
// array from an empty object.
size_t JSON::hashValue(const JSON& value, size_t seed) noexcept {
    switch (value.kind()) {
    case JSON::Kind::Null:
        return ::qHash(0x6e756c6cU, seed);
    case JSON::Kind::Bool:
        return ::qHash(value.boolValue(), seed ^ 0xb0);
    case JSON::Kind::Number: {
        double d = value.numberValue();
        if (d == 0.0)
            d = 0.0; // one hash for both zeros
        return ::qHash(d, seed ^ 0x4e);
    }
    case JSON::Kind::String: {
        const QString& s = value.stringValue();
        // Such text is its own NFC form, so both branches give equal strings the same hash.
        if (belowCombiningMarks(s))
            return ::qHash(s, seed);
        return ::qHash(s.normalized(QString::NormalizationForm_C), seed);
    }
    case JSON::Kind::Array: {
        size_t h = seed ^ 0xa11a;
        for (const JSON& item : value.arrayValue())
            h = QtPrivate::QHashCombine()(h, hashValue(item, seed));
        return h;
    }
    case JSON::Kind::Object: {
        size_t h = seed ^ 0x0b1e;
        // Combining depends on the order, and the sorted members make that order the same for
        // equal objects. The keys are already in NFC and are hashed as they stand.
        for (const auto& [key, item] : value.objectValue()) {
            h = QtPrivate::QHashCombine()(h, ::qHash(key, seed));
            h = QtPrivate::QHashCombine()(h, hashValue(item, seed));
        }
        return h;
    }
    }
    return seed;
}

} // namespace nolvar
