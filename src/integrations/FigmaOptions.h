#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace nolvar {

class AppModel;
class FigmaModel;
class InputField;
class MButton;

// The design files and boards the space follows, the field that follows another link, and the recent
// files. It loads each time it is shown.
class FigmaOptions : public QWidget {
    Q_OBJECT
public:
    FigmaOptions(AppModel& app, const QString& space, QWidget* parent = nullptr);
    FigmaModel* model() const { return m_model; }
    InputField* linkField() const { return m_link; }
    MButton* followButton() const { return m_follow; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<> follow(QPointer<FigmaOptions> self);
    void rebuild();
    void updateFollow();

    FigmaModel* m_model;
    QWidget* m_lists = nullptr;
    QWidget* m_lately = nullptr;
    QWidget* m_line;
    InputField* m_link;
    MButton* m_follow;
};

} // namespace nolvar
