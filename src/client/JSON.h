#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace nolvar {

class JSON;

class JSONObject;
using JSONArray = std::vector<JSON>;

// The dynamic value in which every payload travels: null, boolean, number (always a double), string,
// array or object. Copies share storage; values are immutable once shared.
class JSON {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Array = JSONArray;
    using Object = JSONObject;

    JSON() = default;
    JSON(std::nullptr_t) {}
    JSON(bool b) : m_value(b) {}
    JSON(int n) : m_value(double(n)) {}
    JSON(unsigned n) : m_value(double(n)) {}
    JSON(long n) : m_value(double(n)) {}
    JSON(long long n) : m_value(double(n)) {}
    JSON(unsigned long n) : m_value(double(n)) {}
    JSON(unsigned long long n) : m_value(double(n)) {}
    JSON(double d) : m_value(d) {}
    JSON(QString s) : m_value(std::move(s)) {}
    JSON(const char* s) : m_value(QString::fromUtf8(s)) {}
    JSON(Array a);
    JSON(Object o);
    template <typename T>
    JSON(const std::optional<T>& v) {
        if (v)
            *this = JSON(*v);
    }

    // Object literal: JSON::object({{"a", 1}, {"b", "x"}}); the last pair for a key wins.
    static JSON object(std::initializer_list<std::pair<QString, JSON>> pairs);
    static JSON array(std::initializer_list<JSON> items);
    static JSON fromStrings(const QStringList& list);

    // Any syntax error, empty text, invalid UTF-8 or nesting deeper than maxDepth gives null.
    static JSON parse(const QByteArray& utf8);
    static JSON parse(const char* data, qsizetype size);
    static JSON parse(const QString& text) { return parse(text.toUtf8()); }
    static constexpr int maxDepth = 512;

    // Compact UTF-8 JSON; the four bytes "null" when a non-finite number makes the value unwritable.
    QByteArray encoded() const;

    Kind kind() const { return Kind(m_value.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    // Raw payloads: the value of that case, or false / 0 / empty / an empty container for another case.
    bool boolValue() const;
    double numberValue() const;
    const QString& stringValue() const;
    const Array& arrayValue() const;
    const Object& objectValue() const;

    // Lenient accessors.
    JSON member(const QString& key) const;
    JSON operator[](const QString& key) const { return member(key); }
    JSON operator[](const char* key) const { return member(QString::fromUtf8(key)); }
    std::optional<QString> string() const;
    QString text() const;
    std::optional<double> number() const;
    std::optional<qint64> integer() const;
    std::optional<QDateTime> date() const;

    // Copy-on-write edits; set() turns a non-object into an empty object first, append() a non-array.
    void set(const QString& key, JSON value);
    void append(JSON value);

    friend bool operator==(const JSON& a, const JSON& b);
    // A hidden friend, so that a double or a text never converts to JSON to find it.
    friend size_t qHash(const JSON& value, size_t seed = 0) noexcept { return hashValue(value, seed); }
    static size_t hashValue(const JSON& value, size_t seed) noexcept;

    // Text of a number: integers below 10^15 in magnitude without fraction, else the shortest exact form.
    static QString numberText(double d);
    // A string read as a C-locale floating-point number; the whole text must be the number.
    static std::optional<double> readNumber(const QString& text);
    // An ISO 8601 internet date-time, with or without a fraction of a second, with a zone designator.
    static std::optional<QDateTime> readDate(const QString& text);

private:
    friend class JSONParser;
    std::variant<std::monostate, bool, double, QString, std::shared_ptr<const Array>, std::shared_ptr<const Object>>
        m_value;
};

// Members of a JSON object, kept sorted by key (UTF-16 code units) so that equal values encode to equal
// bytes. Keys are held in Unicode normalisation form C, so lookups and equality agree under canonical
// equivalence.
class JSONObject {
public:
    using Member = std::pair<QString, JSON>;
    using const_iterator = std::vector<Member>::const_iterator;

    JSONObject() = default;
    // Pairs are entered in order; a key that occurs again replaces the value entered before it.
    JSONObject(std::initializer_list<Member> pairs);
    explicit JSONObject(std::vector<Member> pairs);

    const JSON* find(const QString& key) const;
    bool contains(const QString& key) const { return find(key) != nullptr; }
    JSON value(const QString& key) const;
    void insert(QString key, JSON value);
    bool remove(const QString& key);

    const_iterator begin() const { return m_members.begin(); }
    const_iterator end() const { return m_members.end(); }
    qsizetype size() const { return qsizetype(m_members.size()); }
    bool empty() const { return m_members.empty(); }
    QStringList keys() const;

    friend bool operator==(const JSONObject& a, const JSONObject& b);

private:
    friend class JSONParser;
    std::vector<Member> m_members;
};

// Canonical-equivalence comparison of Unicode text, as JSON strings compare.
bool canonicallyEqual(const QString& a, const QString& b);

} // namespace nolvar
