#pragma once

#include "ask/composer/EntryDraft.h"
#include "client/JSON.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QTextEdit;

namespace nolvar {

class AppModel;
class Blank;
class CircleButton;
class DayBlank;
class ProjectNames;
class FlowLayout;
class IconButton;
class OwnToggle;

// The form that writes a note or puts a séance together from pasted or imported text, read as a sentence:
// kind, people, project and day, then the file chips, the text and the keep button. It never posts: it
// hands the keep body to onKeep, then calls onClose. The only request it makes is for project names.
class EntryComposer : public QWidget {
    Q_OBJECT
public:
    EntryComposer(AppModel& app, const QString& kind, bool big, const QString& closeLabel,
                  std::function<void(const QString& kind, const JSON& body)> onKeep,
                  std::function<void()> onClose, QWidget* parent = nullptr);

    bool isSeance() const { return m_kind == QLatin1String("seance"); }
    const EntryDraft& draft() const { return m_draft; }
    bool canKeep() const { return m_draft.canKeep(m_kind); }
    void keep();
    // Reads a file into "transcript" or "summary"; a refusal shows its toast.
    void importFile(const QUrl& url, const QString& slot);
    // Takes a drop of files; false on a note, which takes none.
    bool dropFiles(const QList<QUrl>& urls);
    // Opens the file picker for a slot.
    void openImporter(const QString& slot);

    QTextEdit* textField() const { return m_text; }
    Blank* whoField() const { return m_who; }
    Blank* projectField() const { return m_project; }
    DayBlank* dayField() const { return m_day; }
    CircleButton* keepButton() const { return m_keepButton; }
    IconButton* importButton() const { return m_import; }
    QStringList projects() const { return m_projects; }
    QString placeholder() const;
    // The names shown on the file chips, in order.
    QStringList fileChipNames() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader(bool big, const QString& closeLabel);
    QWidget* makeFooter();
    void rebuildFiles();
    void refresh();
    void loadProjects();
    void fitText();

    AppModel& m_app;
    QString m_kind;
    std::function<void(const QString&, const JSON&)> m_onKeep;
    std::function<void()> m_onClose;
    EntryDraft m_draft;
    QStringList m_projects;
    ProjectNames* m_projectNames = nullptr;
    Blank* m_who = nullptr;
    Blank* m_project = nullptr;
    DayBlank* m_day = nullptr;
    QWidget* m_files = nullptr;
    FlowLayout* m_filesFlow = nullptr;
    QTextEdit* m_text = nullptr;
    IconButton* m_import = nullptr;
    OwnToggle* m_own = nullptr;
    CircleButton* m_keepButton = nullptr;
    bool m_shown = false;
    bool m_settingText = false;
};

} // namespace nolvar
