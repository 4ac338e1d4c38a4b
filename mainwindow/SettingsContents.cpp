/*
 * Turns the connection list into ini sections and back, and copies list files whole. Writing
 * erases all connection sections and numbers the rows anew from zero. It leaves out each value the
 * ini file reports it cannot keep and collects the names of those values per connection. Reading
 * takes each section with the prefix in the order readSections gives and decodes the password. The
 * text it was read from is kept beside the password only when the decoded password could not be
 * written back. passwordText writes that stored text again while the password is unchanged.
 */
#include "SettingsContents.h"

#include "Errors.h"
#include "Format.h"
#include "crfLogin.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Matched without regard to case on read, so a section named "Connection3" is read as well;
// writing always uses this lowercase form followed by the row's index.
const QString SectionPrefix = QStringLiteral("connection");

// What VX_SAVED_WITHOUT calls each sub-item.
const std::array<const TResStringRec*, ConnectionEntry::SubItemCount> SubItemNames = {
    &VX_VALUE_SERVER, &VX_VALUE_DB, &VX_VALUE_USER, &VX_VALUE_PWD, &VX_VALUE_TRUSTCONNECT};

bool isConnectionSection(const QString& name) {
    return name.startsWith(SectionPrefix, Qt::CaseInsensitive);
}

// The "pwd" text of a row: the stored form of its password, or the text that it was read from.
QString passwordText(const ConnectionEntry& entry) {
    const QString& password = entry.subItems[ConnectionEntry::Password];
    // The stored text is reused only while it still decodes to the row's password. Once the
    // password is edited it is encoded anew, so the old stored form never goes back in its place.
    if (!entry.storedPassword.isEmpty() && DecodePassword(entry.storedPassword) == password)
        return entry.storedPassword;
    return EncodePassword(password);
}

} // namespace

QStringList WriteConnectionSections(vx::IniFile& ini, const QString& section,
                                    const QString& scriptDir,
                                    const std::vector<ConnectionEntry>& rows) {
    ini.writeString(section, "script_dir", scriptDir);
    // Erasing first drops sections of rows removed since the last write. For example, five stored
    // sections and three rows leave no connection3 or connection4.
    ini.eraseSectionsByPrefix(SectionPrefix);
    QStringList unwritten;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ConnectionEntry& entry = rows[i];
        // Names come from positions, not from the names read. A file holding connection2 and
        // connection7 is written back as connection0 and connection1.
        const QString name = SectionPrefix + vx::formatNumber(qint64(i));
        QStringList left;
        // A value the file cannot keep is skipped and its translated name collected. Its key stays
        // absent, which a later read gives as empty text.
        const auto write = [&](const QString& key, const TResStringRec* what,
                               const QString& value) {
            if (vx::IniFile::canKeep(value))
                ini.writeString(name, key, value);
            else
                left << LoadResString(what);
        };
        write("name", &VX_VALUE_NAME, entry.name);
        ini.writeBool(name, "checked", entry.checked);
        for (int key = 0; key < ConnectionEntry::SubItemCount; ++key)
            write(ConnectionKeys[key], SubItemNames[key],
                  key == ConnectionEntry::Password ? passwordText(entry) : entry.subItems[key]);
        // One message per connection, listing every value it lost, joined by commas.
        if (!left.isEmpty())
            unwritten << vx::format(LoadResString(&VX_SAVED_WITHOUT),
                                    {entry.name, left.join(", ")});
    }
    return unwritten;
}

ConnectionSections ReadConnectionSections(const vx::IniFile& ini, const QString& section,
                                          const QString& currentScriptDir) {
    ConnectionSections read;
    read.scriptDir = ini.readString(section, "script_dir", currentScriptDir);
    for (const QString& name : ini.readSections()) {
        if (!isConnectionSection(name))
            continue;
        ConnectionEntry entry;
        entry.name = ini.readString(name, "name", QString());
        entry.checked = ini.readBool(name, "checked", false);
        for (int key = 0; key < ConnectionEntry::SubItemCount; ++key) {
            const QString value = ini.readString(name, ConnectionKeys[key], QString());
            // Only the password is decoded; the other sub-items, TrustConnect included, keep the
            // text exactly as read.
            entry.subItems[key] = key == ConnectionEntry::Password ? DecodePassword(value) : value;
        }
        // Only the text it was read from keeps a password that decodes to a line break.
        if (!vx::IniFile::canKeep(entry.subItems[ConnectionEntry::Password]))
            entry.storedPassword =
                ini.readString(name, ConnectionKeys[ConnectionEntry::Password], QString());
        read.rows.push_back(std::move(entry));
    }
    return read;
}

void CopyListFile(const QString& source, const QString& target) {
    // canonicalFilePath is empty for a path that does not exist. A missing source therefore skips
    // this check and fails at the open below with its reason. Symbolic links to the same file
    // count as the same file.
    const QString sourcePath = QFileInfo(source).canonicalFilePath();
    if (!sourcePath.isEmpty() && sourcePath == QFileInfo(target).canonicalFilePath())
        return;
    // fail throws, so each call below ends the copy.
    auto fail = [&](const QString& reason) {
        throw vx::Error(vx::format("Unable to copy %s to %s: %s", {source, target, reason}));
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        fail(in.errorString());
    const QByteArray bytes = in.readAll();
    // readAll alone cannot tell an empty file from a failed read, so the device's error is checked
    // as well.
    if (in.error() != QFileDevice::NoError)
        fail(in.errorString());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) ||
        !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        out.write(bytes) != bytes.size() || !out.commit())
        fail(out.errorString());
}
