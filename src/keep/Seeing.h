#pragma once

#include "platform/BrowserPage.h"

#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace nolvar {

// A short title and a plain description of a kept part of the screen, written on this computer by a
// language model, best effort within 12 s. This build carries no on-device model, so the model is never
// available: prewarming does nothing and a description is none at once, and a keep goes on with its own
// title and without a "seen" text.
class Seeing {
public:
    struct Result {
        QString title;       // at most 120 characters, may be empty
        QString description; // 1 to 1500 characters
        friend bool operator==(const Result&, const Result&) = default;
    };

    static constexpr int limitSeconds = 12;
    static constexpr qsizetype maxTitle = 120;
    static constexpr qsizetype maxDescription = 1500;

    // Whether an on-device model can describe pictures here.
    static bool available();
    // Made ready just before the region picker opens; nothing without a model.
    static void prewarm();
    // After the words and the page are read; none without a model, on a time out or on any failure.
    static QCoro::Task<std::optional<Result>> describe(QImage image, QString text, QStringList labels,
                                                       QString app, BrowserPage::Result page);
    // What the model wrote, cleaned: the title without spaces, line breaks and full stops at its ends, the
    // description without spaces and line breaks at its ends, both cut to their limits; none when the
    // description is empty.
    static std::optional<Result> cleaned(const QString& title, const QString& description);
};

} // namespace nolvar
