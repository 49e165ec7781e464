/*
 * Takes a link apart as plain text, cutting at its separators first and decoding percent escapes
 * only afterwards, so an escaped separator stays part of its item. partsOf makes the raw cuts and
 * hostAndPort divides the authority. split checks characters and escapes over the whole link
 * before it uses those cuts, and one bad piece refuses the link. schemeOf and hostOf share the
 * helpers but skip these checks, so they can answer for a link that split refuses.
 */
#include "client/LinkComponents.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>

namespace nolvar {

namespace {

bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isHexDigit(QChar c) {
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Where the scheme's ":" stands; -1 when the link does not begin with a scheme.
qsizetype schemeEnd(const QString& link) {
    if (link.isEmpty() || !isAsciiLetter(link.front()))
        return -1;
    for (qsizetype i = 1; i < link.size(); ++i) {
        const QChar c = link.at(i);
        if (c == QLatin1Char(':'))
            return i;
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != QLatin1Char('+') && c != QLatin1Char('-') &&
            c != QLatin1Char('.'))
            return -1;
    }
    return -1;
}

struct Parts {
    QString scheme;
    std::optional<QString> authority;
    std::optional<QString> query;
};

std::optional<Parts> partsOf(const QString& link) {
    const qsizetype colon = schemeEnd(link);
    if (colon < 0)
        return std::nullopt;
    Parts parts;
    parts.scheme = link.left(colon);
    QString rest = link.mid(colon + 1);
    // The fragment goes first, so a "?" behind the "#" is not taken for a query: "a:b#c?d" has
    // none.
    if (const qsizetype hash = rest.indexOf(QLatin1Char('#')); hash >= 0)
        rest.truncate(hash);
    // Cut before the authority is looked for, so a "/" inside the query cannot end it: "//h?x/y"
    // has the authority "h".
    if (const qsizetype question = rest.indexOf(QLatin1Char('?')); question >= 0) {
        parts.query = rest.mid(question + 1);
        rest.truncate(question);
    }
    if (rest.startsWith(QLatin1String("//"))) {
        // Starting at 2 skips the leading slashes: "//h/p" finds 3 and keeps one character, "h".
        // With no further slash, -1 takes all that is left.
        const qsizetype slash = rest.indexOf(QLatin1Char('/'), 2);
        parts.authority = rest.mid(2, slash < 0 ? -1 : slash - 2);
    }
    return parts;
}

// Host and port of an authority: [userinfo "@"] host [":" port], with an IP literal in brackets.
std::pair<QString, std::optional<QString>> hostAndPort(QString authority) {
    // Userinfo goes before the port is sought, or the colon in "u:p@h" would be taken for the
    // port's.
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0)
        authority.remove(0, at + 1);
    qsizetype colon = -1;
    // An IP literal has colons of its own, so only one right after the "]" counts: "[::1]:80"
    // gives "[::1]", brackets kept, and "80".
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close >= 0 && close + 1 < authority.size() && authority.at(close + 1) == QLatin1Char(':'))
            colon = close + 1;
    } else {
        colon = authority.indexOf(QLatin1Char(':'));
    }
    if (colon < 0)
        return {authority, std::nullopt};
    return {authority.left(colon), authority.mid(colon + 1)};
}

bool escapesWellFormed(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%'))
            continue;
        // Both digits must lie inside the text: "%4" fails because 0 + 2 reaches its size of 2.
        if (i + 2 >= text.size() || !isHexDigit(text.at(i + 1)) || !isHexDigit(text.at(i + 2)))
            return false;
        i += 2;
    }
    return true;
}

std::optional<QString> percentDecoded(const QString& text) {
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.toUtf8());
    // Stateless makes a sequence cut off at the end, such as "%C3" alone, an error instead of
    // input to be continued.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts lazily; storing its result in a QString runs the conversion that
    // hasError() then reports on.
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

} // namespace

std::optional<QString> LinkComponents::schemeOf(const QString& link) {
    const qsizetype colon = schemeEnd(link);
    if (colon < 0)
        return std::nullopt;
    return link.left(colon);
}

std::optional<QString> LinkComponents::hostOf(const QString& link) {
    const std::optional<Parts> parts = partsOf(link);
    if (!parts || !parts->authority)
        return std::nullopt;
    QString host = hostAndPort(*parts->authority).first;
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

std::optional<LinkComponents> LinkComponents::split(const QString& link) {
    for (QChar c : link) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    }
    if (!escapesWellFormed(link))
        return std::nullopt;
    const std::optional<Parts> parts = partsOf(link);
    if (!parts)
        return std::nullopt;

    LinkComponents components;
    components.scheme = parts->scheme;
    if (parts->authority) {
        const auto [host, port] = hostAndPort(*parts->authority);
        if (port && !std::all_of(port->cbegin(), port->cend(), isAsciiDigit))
            return std::nullopt;
        if (!host.isEmpty())
            components.host = host;
    }
    if (parts->query) {
        QList<QueryItem> items;
        // Empty items are kept: "a&&b" gives three, and a bare "?" gives one with an empty name.
        for (const QString& item : parts->query->split(QLatin1Char('&'))) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            // The cut comes before decoding: "a%3Db=c%26d" gives the name "a=b" and the value
            // "c&d".
            std::optional<QString> name = percentDecoded(equals < 0 ? item : item.left(equals));
            if (!name)
                return std::nullopt;
            std::optional<QString> value;
            if (equals >= 0) {
                value = percentDecoded(item.mid(equals + 1));
                if (!value)
                    return std::nullopt;
            }
            items.append({std::move(*name), std::move(value)});
        }
        components.query = std::move(items);
    }
    return components;
}

// The first match ends the search even when it has no value: for "a&a=1", the name "a" gives an
// empty text.
QString queryValue(const LinkComponents& components, const QString& name) {
    if (!components.query)
        return {};
    for (const LinkComponents::QueryItem& item : *components.query) {
        if (item.name == name)
            return item.value.value_or(QString());
    }
    return {};
}

} // namespace nolvar
