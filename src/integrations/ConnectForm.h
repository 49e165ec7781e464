#pragma once

#include "integrations/model/Connector.h"

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace nolvar {

class InputField;
class MButton;
class Toasts;

// The form of the fields a connector asks for, with the addresses it lists ready to copy. A secret's
// stored value never comes into its input: the input starts empty and says that a value is kept, and a
// secret left blank is not sent, so saving keeps it.
class ConnectForm : public QWidget {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<bool>(Connector, QMap<QString, QString>)>;

    ConnectForm(Connector c, Toasts& toasts, Save save, QWidget* parent = nullptr);

    static QString keptPlaceholder() { return QStringLiteral("Saved. Type a new one to replace it."); }

    // The typed values, by field key.
    QMap<QString, QString> values() const;
    InputField* input(const QString& key) const { return m_inputs.value(key); }
    MButton* saveButton() const { return m_save; }
    MButton* cancelButton() const { return m_cancel; }

signals:
    // Cancel, or a save that went through with nothing typed in the form meanwhile.
    void closeRequested();

private:
    // The save, Save spinning while it runs. True when saved.
    static QCoro::Task<bool> run(QPointer<ConnectForm> self, Save save, Connector c,
                                 QMap<QString, QString> typed);

    Connector m_c;
    Save m_saveAction;
    QMap<QString, InputField*> m_inputs;
    MButton* m_save;
    MButton* m_cancel;
};

} // namespace nolvar
