/*
 * Declares the adapter through which session code reaches a séance by way of an abstract port.
 * Planning details and account changes go in through the setters, and state and text are read back
 * through the getters. Changes are announced through callbacks tied to a context object.
 */
#pragma once

#include "session/SeancePort.h"

namespace nolvar {

// A forward declaration is enough for a reference, so users of this header do not pull in the
// controller.
class Seance;

// The app state's view of the séance controller.
class SeanceSessionPort final : public SeancePort {
public:
    explicit SeanceSessionPort(Seance& seance) : m_seance(seance) {}

    State state() const override;
    bool hasUnsent() const override;
    void watch(QObject* context, std::function<void()> changed) override;
    void setAccount(const std::optional<QString>& account) override;
    void setAccountUnknown() override;
    void tellUser(QObject* context, std::function<void(const QString&)> tell) override;
    QString participants() const override;
    std::optional<QString> liveTail() const override;
    QStringList vocabulary() const override;
    void refreshVocabulary() override;
    QString typedTitle() const override;
    void setPlannedUid(const QString& uid) override;
    void setPlannedTitle(const QString& title) override;
    void setPlannedGuests(const QStringList& guests) override;
    void setPlannedInvitees(const QList<CalendarPort::Invitee>& invitees) override;
    void setParticipants(const QString& participants) override;
    void setCaptureSystemAudio(bool capture) override;
    QCoro::Task<> start(bool keepTitle) override;

private:
    // Not owned: the séance must outlive this port.
    Seance& m_seance;
};

} // namespace nolvar
