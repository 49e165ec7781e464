// The séances kept apart, for no account, and the question that hands each to the account signed in.

#include "seance/Seance.h"

#include "seance/SeanceSnapshot.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace nolvar {

void Seance::findApart() {
    m_apartFound.clear();
    if (!m_snapshotPath || !m_account)
        return;
    for (const QString& file : SeanceSnapshot::apart(*m_snapshotPath)) {
        // One that does not read holds nothing to keep; it is left as it is.
        const auto kept = SeanceSnapshot::load(file);
        if (!kept)
            continue;
        m_apartFound.append(Apart{file, kept->startedAt.value_or(QFileInfo(file).lastModified())});
    }
    std::stable_sort(m_apartFound.begin(), m_apartFound.end(),
                     [](const Apart& a, const Apart& b) { return a.at < b.at; });
}

void Seance::updateApartQuestion() {
    std::optional<Apart> next;
    // Asked only while nothing is held, so that keeping one never writes over the account's own.
    if (m_account && !m_accountPending && isFree() && !holdsContent() && !m_apartFound.isEmpty())
        next = m_apartFound.first();
    if (next == m_apartAsked)
        return;
    m_apartAsked = std::move(next);
    emit apartQuestionChanged();
}

void Seance::forgetApart(const QString& file) {
    m_apartFound.removeIf([&](const Apart& apart) { return apart.file == file; });
    updateApartQuestion();
}

bool Seance::keepApart(const QString& file) {
    if (!m_apartAsked || m_apartAsked->file != file || !m_snapshotPath)
        return false;
    std::optional<SeanceSnapshot::Kept> kept = SeanceSnapshot::load(file);
    if (!kept)
        return false;
    kept->account = *m_account;
    // Written as the account's séance before its file goes: it is never in neither place.
    if (!SeanceSnapshot::write(*kept, *m_snapshotPath)) {
        emit notKept(QStringLiteral("The recording couldn't be saved on this computer. Try again."));
        return false;
    }
    clear();
    adopt(*kept);
    SeanceSnapshot::remove(file);
    forgetApart(file);
    return true;
}

void Seance::deleteApart(const QString& file) {
    if (!m_apartAsked || m_apartAsked->file != file)
        return;
    SeanceSnapshot::remove(file);
    forgetApart(file);
}

void Seance::putOffApart(const QString& file) {
    forgetApart(file);
}

} // namespace nolvar
