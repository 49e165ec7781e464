#include "platform/sound/LanguageModel.h"

namespace nolvar {

namespace {

class UnavailableLanguageModel final : public LanguageModel {
public:
    bool available() const override { return false; }
    QCoro::Task<std::optional<QString>> respond(QString, QString, double, int) override {
        co_return std::nullopt;
    }
};

} // namespace

std::shared_ptr<LanguageModel> LanguageModel::system() {
    static const auto model = std::make_shared<UnavailableLanguageModel>();
    return model;
}

} // namespace nolvar
