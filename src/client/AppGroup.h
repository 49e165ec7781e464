#pragma once

#include "client/JSON.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace nolvar {

// The app group that `nolvar` and `nolvar-widgets` share: one JSON object file in the user's config folder,
// whose members are the group's keys. Only the app writes it, always whole, atomically and readable by the
// user alone. Beside it, a small reload file asks the widget executable to redraw some widget kinds.
//
// A value type naming the folder; every call opens the files afresh, so the two processes never share state.
class AppGroup {
public:
    static constexpr char name[] = "group.com.tesquaar.app";

    // The group in the user's config folder: <config>/nolvar.
    AppGroup();
    // The group in another folder (tests, or a second profile).
    explicit AppGroup(QString folder);

    static QString standardFolder();

    QString folder() const { return m_folder; }
    // <folder>/group.com.tesquaar.app.json
    QString filePath() const;
    // <folder>/group.com.tesquaar.app.reload.json
    QString reloadFilePath() const;

    // The group's keys. A missing file is an empty group, and so is a file that is not a JSON object; none
    // when the file exists but cannot be read.
    std::optional<JSONObject> read() const;
    // Replaces the whole file with these keys. False when nothing could be written.
    bool write(const JSONObject& contents) const;

    // The keys held in the bytes of a group file: an empty group unless they are a JSON object.
    static JSONObject contentsOf(const QByteArray& bytes);

    // Asks the widget executable to reload these kinds: bumps each kind's counter in the reload file.
    bool requestReload(const QStringList& kinds) const;
    // The reload counters by kind; empty when there is no reload file or it cannot be read.
    QMap<QString, qint64> reloadCounters() const;

private:
    QString m_folder;
};

} // namespace nolvar
