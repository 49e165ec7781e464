#include "platform/WebSheet.h"

#include "platform/BrowserOpener.h"

#include <QPointer>

namespace nolvar {

WebSheet& WebSheet::shared() {
    static WebSheet* sheet = new WebSheet(QCoreApplication::instance());
    return *sheet;
}

QCoro::Task<WebSheet::Ending> WebSheet::open(QUrl page) {
    end({Ending::Kind::cancelled, {}});
    auto latch = Latch<Ending>::make();
    if (!BrowserOpener::open(page))
        co_return Ending{Ending::Kind::failed, {}};
    m_current = latch;
    emit waitingChanged(true);
    QPointer<WebSheet> self(this);
    Ending ending = co_await latch->wait();
    if (self && self->m_current == latch) {
        self->m_current.reset();
        emit self->waitingChanged(false);
    }
    co_return ending;
}

bool WebSheet::deliver(const QString& link) {
    if (!m_current)
        return false;
    end({Ending::Kind::callback, link});
    return true;
}

void WebSheet::cancel() {
    end({Ending::Kind::cancelled, {}});
}

bool WebSheet::waiting() const {
    return m_current != nullptr;
}

void WebSheet::end(Ending ending) {
    if (!m_current)
        return;
    auto latch = std::exchange(m_current, {});
    latch->set(std::move(ending));
    emit waitingChanged(false);
}

} // namespace nolvar
