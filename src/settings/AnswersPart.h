#pragma once

#include "client/JSON.h"
#include "design/Part.h"

#include <QCoroTask>

namespace nolvar {

class AppModel;
class MSwitch;

// "Answers": whether answers show the model that wrote them. The switch shows the profile's value and moves
// only when the service's reply has replaced the profile.
class AnswersPart : public Part {
    Q_OBJECT
public:
    explicit AnswersPart(AppModel& app, QWidget* parent = nullptr);

    MSwitch* showModelSwitch() const { return m_switch; }
    void setShowModel(bool on);

private:
    void follow();

    AppModel& m_app;
    MSwitch* m_switch;
};

// Shows "Saved" or the error of a profile change.
QCoro::Task<> saveProfileFlag(AppModel* app, JSON patch, QString saved, QString failed);

} // namespace nolvar
