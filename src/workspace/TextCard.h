#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace nolvar {

class AppModel;
class MButton;
class SpaceSettings;
class TextArea;

// One multi-line setting of the assistant in a card with its own "Save": it follows the loaded text until
// the user edits it, and a change of the loaded text replaces an unsaved edit.
class TextCard : public QWidget {
    Q_OBJECT
public:
    TextCard(AppModel& app, SpaceSettings& settings, QString key, QString from, const QString& title,
             int lines, const QString& placeholder, QWidget* parent = nullptr);

    TextArea* area() const { return m_area; }
    // Null when the user may not edit.
    MButton* saveButton() const { return m_save; }
    // The text the service holds now.
    QString serverText() const;
    void save();

private:
    void follow();
    void updateSave();

    AppModel& m_app;
    SpaceSettings& m_settings;
    QString m_key;
    QString m_from;
    std::optional<QString> m_seen;
    TextArea* m_area;
    MButton* m_save = nullptr;
};

} // namespace nolvar
