#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace nolvar {

// The app's own URL scheme, compared without case folding.
inline constexpr char appLinkScheme[] = "tesquaar";

// An app link split by the link grammar: scheme ":" ["//" authority] [path] ["?" query] ["#" fragment].
// Scheme and host keep their case; path and fragment are not kept. Query items are split at "&" and at the
// first "=", then percent-decoded as UTF-8; a plus sign stays a plus sign.
struct LinkComponents {
    struct QueryItem {
        QString name;
        // None when the item has no "=".
        std::optional<QString> value;

        friend bool operator==(const QueryItem&, const QueryItem&) = default;
    };

    QString scheme;
    // None when there is no "//" authority or its host is empty.
    std::optional<QString> host;
    // None when there is no "?".
    std::optional<QList<QueryItem>> query;

    // The scheme alone; none when the text does not begin with one.
    static std::optional<QString> schemeOf(const QString& link);
    // The host alone, without checking the rest of the link.
    static std::optional<QString> hostOf(const QString& link);
    // None when the link cannot be split: no scheme, a space or control character, a port that is not digits,
    // a "%" not followed by two hexadecimal digits, or a query escape that does not decode as UTF-8.
    static std::optional<LinkComponents> split(const QString& link);
};

// The value of the first query item named exactly name; empty when there is none, it has no value, or the
// link has no query.
QString queryValue(const LinkComponents& components, const QString& name);

} // namespace nolvar
