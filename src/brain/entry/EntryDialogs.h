#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace nolvar {

class Dialog;
class EntryModel;
class ExportForm;
class MButton;
class ReplaceForm;
class ShareForm;

// The four dialogs of the entry page, driven by the model's one `dialog` text: each is shown while the text
// is exactly its name ("share", "export", "replace", "delete"), and every way of closing one writes the
// empty text back. The delete confirmation keeps its dialog open when the deletion fails.
class EntryDialogs : public QObject {
    Q_OBJECT
public:
    EntryDialogs(EntryModel& model, QWidget* owner);

    static bool shows(const QString& dialog, const QString& name) { return dialog == name; }

    Dialog* share() const { return m_share; }
    Dialog* exporting() const { return m_export; }
    Dialog* replace() const { return m_replace; }
    Dialog* remove() const { return m_delete; }
    ShareForm* shareForm() const { return m_shareForm; }
    ExportForm* exportForm() const { return m_exportForm; }
    ReplaceForm* replaceForm() const { return m_replaceForm; }
    MButton* keepButton() const { return m_keep; }
    MButton* deleteButton() const { return m_deleteButton; }

private:
    void follow();
    void bind(Dialog* dialog, const QString& name);

    EntryModel& m_model;
    ShareForm* m_shareForm;
    ExportForm* m_exportForm;
    ReplaceForm* m_replaceForm;
    MButton* m_keep;
    MButton* m_deleteButton;
    Dialog* m_share;
    Dialog* m_export;
    Dialog* m_replace;
    Dialog* m_delete;
};

} // namespace nolvar
