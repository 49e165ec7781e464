#pragma once

#include <QString>

#include <variant>

namespace nolvar {

// The error of every service call; description() is the sentence shown to the user.
class APIError {
public:
    enum class Case { message, offline, signedOut };

    static APIError message(QString text, int status) {
        return APIError(Case::message, std::move(text), status);
    }
    static APIError offline() { return APIError(Case::offline, {}, 0); }
    static APIError signedOut() { return APIError(Case::signedOut, {}, 0); }

    Case kind() const { return m_case; }
    // The service's text for `message`, empty otherwise.
    const QString& text() const { return m_text; }
    // HTTP status for `message`; 0 when the reply was not HTTP.
    int status() const { return m_status; }
    QString description() const;

    // The change (any request but a read) this failure ended, as the client saw it go: its method and the
    // title or name its body carried (empty when none). Not part of what the error is: two errors alike
    // stay equal whatever they ended.
    void setChange(QString method, QString named);
    // What was not done, for a failed change whose body named its thing ("“Buy milk” wasn't added."); empty
    // for a read, a change that named nothing, and a sign-out (which says itself what happened).
    QString changeSentence() const;
    // The sentence that tells the user of this failure: what was not done first when it is known, then why.
    QString namedDescription() const;

    friend bool operator==(const APIError& a, const APIError& b) {
        if (a.m_case != b.m_case)
            return false;
        return a.m_case != Case::message || (a.m_text == b.m_text && a.m_status == b.m_status);
    }

    static QString offlineSentence();
    static QString signedOutSentence();
    static QString genericSentence();

private:
    APIError(Case c, QString text, int status) : m_case(c), m_text(std::move(text)), m_status(status) {}
    Case m_case;
    QString m_text;
    int m_status;
    QString m_changeMethod;
    QString m_changeNamed;
};

// A user's or owner's cancellation: it ends a call and is shown nowhere.
struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
};

// Why a call did not succeed: an APIError ready to show, or a cancellation.
class Failure {
public:
    Failure(APIError e) : m_value(std::move(e)) {}
    Failure(Cancelled c) : m_value(c) {}

    bool isCancelled() const { return std::holds_alternative<Cancelled>(m_value); }
    // Only valid when !isCancelled().
    const APIError& error() const { return std::get<APIError>(m_value); }
    // Empty for a cancellation.
    QString description() const { return isCancelled() ? QString() : error().description(); }

    friend bool operator==(const Failure& a, const Failure& b) = default;

private:
    std::variant<Cancelled, APIError> m_value;
};

// A value for operations that have nothing to return.
struct Done {
    friend bool operator==(const Done&, const Done&) = default;
};

// The outcome of an asynchronous operation: a value or a Failure.
template <typename T> class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure f) : m_value(std::move(f)) {}
    Result(APIError e) : m_value(Failure(std::move(e))) {}
    Result(Cancelled c) : m_value(Failure(c)) {}

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }
    bool cancelled() const { return !ok() && failure().isCancelled(); }

    T& value() { return std::get<T>(m_value); }
    const T& value() const { return std::get<T>(m_value); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Failure& failure() const { return std::get<Failure>(m_value); }
    // Only valid for a failure that is not a cancellation.
    const APIError& error() const { return failure().error(); }

private:
    std::variant<T, Failure> m_value;
};

} // namespace nolvar
