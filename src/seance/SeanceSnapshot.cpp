/*
 * Turns a séance into one JSON object and back, and names the files it is kept in. write() encodes
 * before it touches the disk, and load() reads and decodes. Both directions are all or nothing:
 * one bad line, stamp or date gives none rather than part of a séance. Séances set aside lie in
 * the snapshot's own folder, under names built from its base name and a key. asidePath() and
 * apartPath() pick a free name there, and waiting() and apart() find the files again through the
 * same stem.
 */
#include "seance/SeanceSnapshot.h"

#include "client/AppGroupCoding.h"
#include "seance/Calendrier.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace nolvar::SeanceSnapshot {

namespace {

// JSON has no number for NaN or infinity, so encode() refuses a line whose start, end or
// voiceprint holds one.
bool finite(const SeanceLine& line) {
    if (!std::isfinite(line.at) || (line.to && !std::isfinite(*line.to)))
        return false;
    if (line.voice)
        for (float v : *line.voice)
            if (!std::isfinite(v))
                return false;
    return true;
}

// A key that may be missing but, when present, must be a string.
bool optionalText(const JSON& object, const char* key, QString& out) {
    const JSON* value = object.objectValue().find(QString::fromLatin1(key));
    // A missing key leaves `out` as it was, so in decode() the field keeps its empty default.
    if (!value)
        return true;
    if (!value->isString())
        return false;
    out = value->stringValue();
    return true;
}

} // namespace

std::optional<QString> url() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // mkpath() also succeeds when the folder is already there, so only a folder that cannot be
    // made ends here.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return std::nullopt;
    return QDir(folder).filePath(QStringLiteral("seance-en-cours.json"));
}

std::optional<QByteArray> encode(const Kept& kept) {
    JSON::Array lines;
    for (const SeanceLine& line : kept.lines) {
        if (!finite(line))
            return std::nullopt;
        lines.push_back(line.toJSON());
    }
    JSON::Array stamps;
    for (const auto& stamp : kept.marks) {
        if (stamp.t && !std::isfinite(*stamp.t))
            return std::nullopt;
        stamps.push_back(stamp.toJSON());
    }
    JSON::Array invitees;
    for (const auto& invitee : kept.invitees)
        invitees.push_back(inviteeJSON(invitee));
    JSON blob = JSON::object({{"lines", JSON(std::move(lines))},
                              {"notes", kept.notes},
                              {"stamps", JSON(std::move(stamps))},
                              {"typed", kept.typed},
                              {"title", kept.title},
                              {"uid", kept.uid},
                              {"guests", JSON::fromStrings(kept.guests)},
                              {"invitees", JSON(std::move(invitees))},
                              {"participants", kept.participants}});
    // Left out when empty: decode() reads a missing key as the empty string, so the value survives
    // the round trip.
    if (!kept.account.isEmpty())
        blob.set(QStringLiteral("account"), kept.account);
    if (kept.startedAt) {
        const auto date = encodeGroupDate(*kept.startedAt);
        if (!date)
            return std::nullopt;
        blob.set(QStringLiteral("startedAt"), *date);
    }
    const QByteArray bytes = blob.encoded();
    // An object does not encode to the text "null", so these bytes are taken as a failed encoding.
    if (bytes == "null")
        return std::nullopt;
    return bytes;
}

std::optional<Kept> decode(const QByteArray& bytes) {
    const JSON json = JSON::parse(bytes);
    if (!json.isObject())
        return std::nullopt;
    const JSON lines = json.member(QStringLiteral("lines"));
    const JSON notes = json.member(QStringLiteral("notes"));
    // These two keys are the only required ones. {"lines":[],"notes":""} decodes to an empty Kept,
    // which load() then turns away.
    if (!lines.isArray() || !notes.isString())
        return std::nullopt;
    Kept kept;
    for (const JSON& item : lines.arrayValue()) {
        const auto line = SeanceLine::fromJSON(item);
        if (!line)
            return std::nullopt;
        kept.lines.append(*line);
    }
    kept.notes = notes.stringValue();
    const auto& object = json.objectValue();
    if (const JSON* started = object.find(QStringLiteral("startedAt"))) {
        const auto date = decodeGroupDate(*started);
        if (!date)
            return std::nullopt;
        kept.startedAt = *date;
    }
    if (const JSON* stamps = object.find(QStringLiteral("stamps"))) {
        if (!stamps->isArray())
            return std::nullopt;
        for (const JSON& item : stamps->arrayValue()) {
            const auto stamp = NoteMarks::Stamp::fromJSON(item);
            if (!stamp)
                return std::nullopt;
            kept.marks.append(*stamp);
        }
    }
    if (!optionalText(json, "typed", kept.typed) || !optionalText(json, "title", kept.title) ||
        !optionalText(json, "uid", kept.uid) || !optionalText(json, "participants", kept.participants) ||
        !optionalText(json, "account", kept.account))
        return std::nullopt;
    if (const JSON* guests = object.find(QStringLiteral("guests"))) {
        if (!guests->isArray())
            return std::nullopt;
        for (const JSON& g : guests->arrayValue()) {
            if (!g.isString())
                return std::nullopt;
            kept.guests.append(g.stringValue());
        }
    }
    if (const JSON* invitees = object.find(QStringLiteral("invitees"))) {
        if (!invitees->isArray())
            return std::nullopt;
        for (const JSON& item : invitees->arrayValue()) {
            const auto invitee = inviteeFromJSON(item);
            if (!invitee)
                return std::nullopt;
            kept.invitees.append(*invitee);
        }
    }
    return kept;
}

bool write(const Kept& kept, const QString& path) {
    const auto bytes = encode(kept);
    // Encoding comes first, so a séance that cannot be encoded leaves the previous file in place.
    if (!bytes)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file before its first byte, so that the text is not written first and
    // restricted afterwards.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(*bytes);
    // commit() moves the temporary file over `path`. It also returns false when the write before
    // it failed, which is why that result is not looked at separately.
    return file.commit();
}

std::optional<Kept> load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto kept = decode(file.readAll());
    // Lines or notes make a séance worth restoring; a title, guests or typed text alone do not.
    if (!kept || (kept->lines.isEmpty() && kept->notes.isEmpty()))
        return std::nullopt;
    return kept;
}

void remove(const QString& path) {
    QFile::remove(path);
}

namespace {

// Not a key of an account: those are "unclaimed" or hexadecimal.
const QString apartKey = QStringLiteral("apart");

// Sixteen hexadecimal digits of the digest give a key of fixed length that fits in a file name
// whatever characters the account holds. The same account must keep giving the same key, or its
// waiting files are no longer found.
QString accountKey(const QString& account) {
    return account.isEmpty()
               ? QStringLiteral("unclaimed")
               : QString::fromLatin1(
                     QCryptographicHash::hash(account.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// "<snapshot's base name>.<key>": the stem every file of the key's waiting séances starts with.
QString asideStem(const QString& snapshot, const QString& key) {
    // completeBaseName() drops only the last suffix: "seance-en-cours.json" with the key "apart"
    // gives "seance-en-cours.apart".
    return QFileInfo(snapshot).completeBaseName() + QLatin1Char('.') + key;
}

// A name after `stem` that no file has yet.
QString freePath(const QString& snapshot, const QString& stem) {
    const QDir folder = QFileInfo(snapshot).dir();
    QString name = stem + QStringLiteral(".json");
    // The first file has no number and the next ones count from 2: when ".json" and "-2.json" are
    // taken, the result ends in "-3.json". The name is not reserved, so a caller must create the
    // file before asking for another, or it gets the same name twice.
    for (int n = 2; folder.exists(name); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".json");
    return folder.filePath(name);
}

// The files of the key's waiting séances, in name order.
QStringList filesOf(const QString& snapshot, const QString& key) {
    const QDir folder = QFileInfo(snapshot).dir();
    const QString stem = asideStem(snapshot, key);
    QStringList files;
    // The pattern alone would also accept a longer key that begins with this one, so the test
    // below keeps just the two forms freePath() makes. Name order is not order of age: "-10.json"
    // comes before "-2.json".
    for (const QString& name : folder.entryList({stem + QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        if (name == stem + QStringLiteral(".json") || name.startsWith(stem + QLatin1Char('-')))
            files.append(folder.filePath(name));
    return files;
}

} // namespace

QString asidePath(const QString& snapshot, const QString& account) {
    return freePath(snapshot, asideStem(snapshot, accountKey(account)));
}

QString apartPath(const QString& snapshot) {
    return freePath(snapshot, asideStem(snapshot, apartKey));
}

QStringList waiting(const QString& snapshot, const QString& account) {
    return filesOf(snapshot, accountKey(account));
}

QStringList apart(const QString& snapshot) {
    return filesOf(snapshot, apartKey);
}

} // namespace nolvar::SeanceSnapshot
