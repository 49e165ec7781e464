#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace nolvar {

// An on-device language model that answers a prompt with a short text.
class LanguageModel {
public:
    virtual ~LanguageModel() = default;
    virtual bool available() const = 0;
    // The answer's text, or none when the model fails.
    virtual QCoro::Task<std::optional<QString>> respond(QString instructions, QString prompt,
                                                        double temperature, int maxTokens) = 0;

    // This computer has no on-device model: it reports itself unavailable.
    static std::shared_ptr<LanguageModel> system();
};

} // namespace nolvar
