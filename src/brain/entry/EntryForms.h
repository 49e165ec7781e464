#pragma once

#include <QWidget>

namespace nolvar {

class EntryModel;
class InputField;
class MButton;
class MSwitch;
class SelectField;
class ShareButtons;
class ShareLinkRow;

// The body of the "Share" dialog: who can open the link, when it stops working, whether the transcript
// goes with it; "Make a link" or "Save and copy" copies the link, "Remove the link" takes it away.
class ShareForm : public QWidget {
    Q_OBJECT
public:
    explicit ShareForm(EntryModel& model, QWidget* parent = nullptr);
    // Fills the choices from the entry's share record; run each time the dialog opens.
    void fill();

    SelectField* visibility() const { return m_visibility; }
    SelectField* expires() const { return m_expires; }
    MSwitch* transcript() const { return m_transcript; }
    MButton* saveButton() const { return m_save; }
    MButton* removeButton() const { return m_remove; }
    ShareLinkRow* linkRow() const { return m_linkRow; }

signals:
    void closeRequested();

private:
    void refresh();
    EntryModel& m_model;
    SelectField* m_visibility;
    SelectField* m_expires;
    MSwitch* m_transcript;
    ShareLinkRow* m_linkRow;
    ShareButtons* m_buttons;
    MButton* m_remove;
    MButton* m_save;
};

// The body of the "Export" dialog: what goes into the file and its format; "Download" answers with the
// export request.
class ExportForm : public QWidget {
    Q_OBJECT
public:
    explicit ExportForm(EntryModel& model, QWidget* parent = nullptr);
    void reset();
    MSwitch* summary() const { return m_summary; }
    MSwitch* transcript() const { return m_transcript; }
    SelectField* format() const { return m_format; }
    MButton* downloadButton() const { return m_download; }
    // The answer of the current choices: "export:1:0:md"...
    QString answer() const;

private:
    EntryModel& m_model;
    MSwitch* m_summary;
    MSwitch* m_transcript;
    SelectField* m_format;
    MButton* m_download;
};

// The body of "Replace a word": what was heard, what was meant, and whether to remember it.
class ReplaceForm : public QWidget {
    Q_OBJECT
public:
    explicit ReplaceForm(EntryModel& model, QWidget* parent = nullptr);
    void reset();
    InputField* find() const { return m_find; }
    InputField* by() const { return m_by; }
    MSwitch* dictionary() const { return m_dictionary; }
    MButton* replaceButton() const { return m_replace; }
    MButton* cancelButton() const { return m_cancel; }

signals:
    void closeRequested();

private:
    EntryModel& m_model;
    InputField* m_find;
    InputField* m_by;
    MSwitch* m_dictionary;
    MButton* m_cancel;
    MButton* m_replace;
};

} // namespace nolvar
