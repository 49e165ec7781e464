#pragma once

#include "design/Dialog.h"
#include "shell/RenameForm.h"

#include "client/ChatSummary.h"
#include "session/Place.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace nolvar {

class AccountRow;
class AppModel;
class RailRow;
class RecentList;
class WorkspaceSwitch;
struct Lucide;

// The sidebar of the main window: the workspace switcher, "New chat", the séance row, "Search", the four
// navigation rows, the recent chats by age, and "Settings", "Staff" (staff accounts) and the account row.
// It opens its own in-window dialogs: "New workspace", "Rename chat" and "Share".
class Rail : public QWidget {
    Q_OBJECT
public:
    struct NavRow {
        Place place;
        QString label;
        QString icon;
    };
    // Brain, Tasks, People, Calendar.
    static const QList<NavRow>& navRows();
    // The highlight rule of the navigation rows and "Settings": any tab for settings, an entry for Brain.
    static bool isCurrent(const Place& row, const Place& current);
    // "admin" and "superadmin", exactly.
    static bool isStaff(const QString& role);

    // Makes the body of the "Share" dialog for a chat; `close` closes the dialog.
    using ShareFormMaker =
        std::function<QWidget*(AppModel& app, const QString& chatId, std::function<void()> close)>;

    // `trailing` stands to the right of the workspace switcher (the full-screen "Hide the sidebar").
    Rail(AppModel& app, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    // The séance subsystem's own row takes the place of the stand-in "New séance" row.
    void setSeanceRow(QWidget* row);
    void setShareFormMaker(ShareFormMaker maker) { m_shareForm = std::move(maker); }

    // The actions of the rows.
    void newChat();
    void goTo(const Place& place);
    void openSettings();
    void openStaff();
    void openRecent(const ChatSummary& chat);
    void shareRecent(const ChatSummary& chat);
    void renameRecent(const ChatSummary& chat);
    void deleteRecent(const ChatSummary& chat);
    void saveRename(const QString& title);
    void cancelRename();
    void newWorkspace();

    // View state: the dialogs.
    bool making() const { return m_making && m_making->isPresented(); }
    const std::optional<ChatSummary>& renaming() const { return m_renaming; }
    const std::optional<ChatSummary>& sharing() const { return m_sharing; }
    const QString& renameText() const { return m_renameText; }
    // The dialog declared and presented now, if any, and the rename form while it is open.
    Dialog* openDialog() const;
    RenameForm* renameForm() const { return m_renameForm; }

    WorkspaceSwitch* workspaceSwitch() const { return m_switch; }
    RailRow* newChatRow() const { return m_newChat; }
    QWidget* seanceRow() const { return m_seance; }
    RailRow* searchRow() const { return m_search; }
    QList<RailRow*> navigationRows() const { return m_nav; }
    RailRow* settingsRow() const { return m_settings; }
    RailRow* staffRow() const { return m_staff; }
    RecentList* recentList() const { return m_recents; }
    AccountRow* accountRow() const { return m_account; }

signals:
    // After each navigation the sidebar performs (its onPick).
    void picked();
    // The "Search" row: opens the palette.
    void searchRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    // Declares and presents a dialog; it is dropped when it closes, after `closed` ran.
    Dialog* present(const QString& title, QWidget* body, std::function<void()> closed);

    AppModel& m_app;
    WorkspaceSwitch* m_switch;
    RailRow* m_newChat;
    QWidget* m_seance;
    RailRow* m_search;
    QList<RailRow*> m_nav;
    RecentList* m_recents;
    RailRow* m_settings;
    RailRow* m_staff;
    AccountRow* m_account;
    QWidget* m_bottom;
    ShareFormMaker m_shareForm;

    QPointer<Dialog> m_making;
    QPointer<Dialog> m_renameDialog;
    QPointer<Dialog> m_shareDialog;
    QPointer<RenameForm> m_renameForm;
    std::optional<ChatSummary> m_renaming;
    std::optional<ChatSummary> m_sharing;
    QString m_renameText;
};

} // namespace nolvar
