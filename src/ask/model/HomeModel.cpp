/*
 * Reads the home chips in a detached coroutine and swaps them in when the reply succeeds.
 */
#include "ask/model/HomeModel.h"

#include "ask/model/AskReads.h"

#include <QCoroTask>
#include <QPointer>

namespace nolvar {

void HomeModel::loadChips() {
    // Captures nothing: the pointer is a parameter, so it lives on in the coroutine.
    [](QPointer<HomeModel> self) -> QCoro::Task<> {
        auto read = AskReads::home(API(self));
        const Result<JSON> reply = co_await std::move(read);
        if (!self || !reply.ok())
            co_return;
        self->m_chips = AskReads::chipsOf(*reply);
        emit self->chipsChanged();
    }(QPointer<HomeModel>(this));
}

} // namespace nolvar

#include "moc_HomeModel.cpp"
