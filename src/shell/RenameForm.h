#pragma once

#include <QWidget>

namespace nolvar {

class InputField;
class MButton;

// The body of the "Rename chat" dialog: one field, "Cancel" and "Save". The field opens with the caret after
// the title and nothing selected, so typing adds to the title rather than replacing it. It never saves a
// blank title; what saving and cancelling do is the caller's business.
class RenameForm : public QWidget {
    Q_OBJECT
public:
    explicit RenameForm(const QString& text, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    InputField* field() const { return m_field; }
    MButton* saveButton() const { return m_save; }
    MButton* cancelButton() const { return m_cancel; }

    // Save (also Return): the trimmed text, when it is not empty.
    void submit();

signals:
    void textEdited(const QString& text);
    void saved(const QString& title);
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateSave();

    InputField* m_field;
    MButton* m_cancel;
    MButton* m_save;
    bool m_placed = false;
};

} // namespace nolvar
