#include "session/WebSheet.h"

#include <QPointer>

namespace nolvar {

WebSheet::WebSheet(PageOpener browser, QObject* parent) : QObject(parent), m_browser(std::move(browser)) {}

WebSheet::~WebSheet() {
    // No signal: whoever listens may be going away with the sheet's owner.
    if (m_current)
        std::exchange(m_current, {})->set({Ending::Kind::cancelled, {}});
}

QCoro::Task<WebSheet::Ending> WebSheet::open(QUrl page) {
    end({Ending::Kind::cancelled, {}});
    auto latch = Latch<Ending>::make();
    // Only a web page is handed on: the system would pass any other scheme to whatever program claims it.
    const bool web =
        page.isValid() && (page.scheme() == QLatin1String("https") || page.scheme() == QLatin1String("http"));
    if (!web || !m_browser)
        co_return Ending{Ending::Kind::failed, {}};
    // The flow waits from the start: a browser that took the page may call back before the opener ends,
    // and an opener that ends in failure ends the flow, whenever that is.
    m_current = latch;
    QPointer<WebSheet> self(this);
    watchOpener(self, m_browser(page), latch);
    if (m_current == latch)
        emit waitingChanged(true);
    auto waiting = latch->wait();
    Ending ending = co_await waiting;
    if (self && self->m_current == latch) {
        self->m_current.reset();
        emit self->waitingChanged(false);
    }
    co_return ending;
}

QCoro::Task<> WebSheet::watchOpener(QPointer<WebSheet> self, QCoro::Task<bool> opening,
                                    std::shared_ptr<Latch<Ending>> latch) {
    const bool opened = co_await std::move(opening);
    if (!opened && self && self->m_current == latch)
        self->end({Ending::Kind::failed, {}});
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

#include "moc_WebSheet.cpp"
