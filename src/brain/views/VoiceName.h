#pragma once

#include <QStringList>
#include <QWidget>

class QToolButton;

namespace nolvar {

class PlainLineEdit;
class TokenLabel;

// The name of one voice heard in a séance. Without the right to edit: the name, or the label when it has
// none. Otherwise a field whose placeholder is the label, and a menu of known names when there are any;
// the name is committed when the field loses the focus (Return too) or a name is picked: white space is
// collapsed, and nothing is sent when it equals the current name. Escape puts the name back.
class VoiceName : public QWidget {
    Q_OBJECT
public:
    VoiceName(const QString& label, const QString& name, const QStringList& names, bool can,
              QWidget* parent = nullptr);

    QString label() const { return m_label; }
    QString name() const { return m_name; }
    // The holder's new name; the field follows it unless the user is typing.
    void setName(const QString& name);
    PlainLineEdit* field() const { return m_field; }
    QToolButton* menuButton() const { return m_menu; }
    // Picks a name as the menu would.
    void pick(const QString& name);
    // Commits a name still being typed, as a loss of the focus does: the page calls it when it closes,
    // which may come while another window has the keys.
    void finishEditing();

signals:
    void saved(const QString& name);

private:
    void commit();

    QString m_label;
    QString m_name;
    bool m_can;
    TokenLabel* m_text = nullptr;
    PlainLineEdit* m_field = nullptr;
    QToolButton* m_menu = nullptr;
};

} // namespace nolvar
