#pragma once

#include "client/Me.h"
#include "settings/kit/PictureField.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace nolvar {

class AppModel;
class InputField;
class MButton;
class ProfileModel;
class SelectField;
class ZoneField;

// The profile card of the account tab: the avatar, the name, the e-mail (read only), the pronouns, the
// line of work and the time zone of the personal space. "Save" hands what is typed to its model, which sends
// the profile's changed keys, then the time zone, then refreshes and reloads, then says "Saved", whether or
// not the card is still there.
class ProfileCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxPronouns = 30;

    explicit ProfileCard(AppModel& app, QWidget* parent = nullptr);

    // Reads the personal space's time zone and resets the form from the profile. Never fails.
    QCoro::Task<> load();
    bool hasChanges() const;
    QCoro::Task<bool> save(Me me, QString zone);

    bool isLoaded() const;
    ProfileModel* model() const { return m_model; }
    InputField* nameField() const { return m_name; }
    InputField* pronounsField() const { return m_pronouns; }
    SelectField* craftField() const { return m_craft; }
    ZoneField* zoneField() const { return m_timezone; }
    MButton* saveButton() const { return m_save; }
    PictureField* pictureField() const { return m_picture; }

    // The first `count` user-perceived characters of a text.
    static QString firstCharacters(const QString& text, int count);

signals:
    void loaded();

private:
    void build();
    void fill(const Me& me, const QString& zone);
    void fillProfile(const Me& me);
    void rebuildPicture();
    void updateSave();
    void updateCrafts();

    AppModel& m_app;
    ProfileModel* m_model;
    QWidget* m_placeholder;
    QWidget* m_card = nullptr;
    QWidget* m_pictureSlot = nullptr;
    QPointer<PictureField> m_picture;
    QString m_pictureKey;
    InputField* m_name = nullptr;
    InputField* m_pronouns = nullptr;
    SelectField* m_craft = nullptr;
    ZoneField* m_timezone = nullptr;
    MButton* m_save = nullptr;
    class EmailBox;
    EmailBox* m_email = nullptr;
};

} // namespace nolvar
