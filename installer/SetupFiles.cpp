/*
 * Copies the installer's bundled setup entries out to disk and removes those copies again; each
 * entry lives under the root's SETUPFILE folder with an upper-case name and is either one file or
 * a folder of page files. Every write goes through writeAtomically: the bytes go into an mkstemp
 * sibling, which then gets its mode, is closed and is renamed over the target, so the target keeps
 * its old content or gets all of the new. The internal writer and makeFolders return errno values
 * and leave the choice to the caller. The public writers throw Error with the path and the
 * system's reason, built by cannotCreateText.
 */
#include "SetupFiles.h"

#include "Errors.h"
#include "Format.h"
#include "uZybUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

// Writes through a temporary file and a rename; returns 0 or the errno of the failed step.
int writeAtomically(const QString& path, const QByteArray& bytes, unsigned mode) {
    // mkstemp rewrites the six X's in place, so the buffer must be writable; the temporary sits
    // beside the target, which keeps the final rename on one file system.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return errno;
    int error = 0;
    // write may take fewer bytes than asked, so the loop resumes at done and retries after EINTR:
    // for 10 bytes, a first write of 6 is followed by one of the remaining 4.
    for (qsizetype done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n >= 0)
            done += n;
        else if (errno != EINTR)
            error = errno;
    }
    // mkstemp creates the file with mode 0600; the wanted mode is set before the file appears
    // under its final name.
    if (error == 0 && ::fchmod(fd, mode_t(mode)) != 0)
        error = errno;
    // A close error is kept only when no earlier step failed, so the first failure is the one
    // reported.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    // On any failure the temporary goes away, so no ".XXXXXX" file is left behind and the target
    // stays as it was.
    if (error != 0)
        ::unlink(temporary.constData());
    return error;
}

[[noreturn]] void cannotCreate(const QString& path, int error) {
    throw Error(cannotCreateText(path, error));
}

QString entryPath(const QString& name, const QString& root) {
    // The root must end with a separator: name "vxhelp" under root "/r/" gives
    // "/r/SETUPFILE/VXHELP".
    return root + QStringLiteral("SETUPFILE/") + name.toUpper();
}

} // namespace

QString withSeparator(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString cannotCreateText(const QString& path, int error) {
    return format(LoadResString(&VX_CANNOT_CREATE_FILE), {path, SysErrorMessage(error)});
}

int makeFolders(const QString& path, QStringList* made) {
    const QString clean = QDir::cleanPath(path);
    // Searching from index 1 skips the root's slash, so "/a/b" tries "/a" and then "/a/b"; the
    // loop ends after the whole path, returning 0.
    for (qsizetype end = clean.indexOf(u'/', 1);; end = clean.indexOf(u'/', end + 1)) {
        const QString folder = end < 0 ? clean : clean.left(end);
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdir(name.constData(), 0777) == 0) {
            // Only folders made by this call are recorded, with a trailing separator.
            if (made)
                made->append(withSeparator(folder));
        } else {
            const int error = errno;
            struct stat info {};
            if (error != EEXIST)
                return error;
            if (::stat(name.constData(), &info) != 0)
                return errno;
            // An existing path counts only when it is a folder; a file in that place gives
            // ENOTDIR.
            if (!S_ISDIR(info.st_mode))
                return ENOTDIR;
        }
        if (end < 0)
            return 0;
    }
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, unsigned mode) {
    if (const int error = writeAtomically(path, bytes, mode))
        cannotCreate(path, error);
}

QStringList setupFolderEntries(const QString& name, const QString& root) {
    return QDir(entryPath(name, root)).entryList(QDir::Files, QDir::Name);
}

QByteArray readSetupFile(const QString& name, const QString& root) {
    QFile file(entryPath(name, root));
    // A folder entry reads as not found, because only a single file can be returned here.
    if (QFileInfo(file).isDir() || !file.open(QIODevice::ReadOnly))
        throw Error(format(QStringLiteral("Resource %s not found"), {name}));
    return file.readAll();
}

void ExtractSetupFile(const QString& name, const QString& fileName, unsigned mode,
                      const QString& root) {
    const QString entry = entryPath(name, root);
    const QFileInfo info(entry);
    // A plain entry becomes one file; a folder entry becomes a folder holding a copy of each of
    // its files.
    if (!info.isDir()) {
        writeFileAtomically(fileName, readSetupFile(name, root), mode);
        return;
    }
    const QString folder = withSeparator(fileName);
    // A folder that already exists is reused.
    if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0 && errno != EEXIST)
        cannotCreate(folder, errno);
    for (const QString& page : setupFolderEntries(name, root)) {
        QFile file(entry + u'/' + page);
        file.open(QIODevice::ReadOnly);
        writeFileAtomically(folder + page, file.readAll(), mode);
    }
}

void removeSetupCopy(const QString& name, const QString& fileName, const QString& root) {
    // This mirrors ExtractSetupFile and ignores every error; rmdir removes the folder only once it
    // is empty.
    if (!QFileInfo(entryPath(name, root)).isDir()) {
        ::unlink(QFile::encodeName(fileName).constData());
        return;
    }
    const QString folder = withSeparator(fileName);
    for (const QString& page : setupFolderEntries(name, root))
        ::unlink(QFile::encodeName(folder + page).constData());
    ::rmdir(QFile::encodeName(folder).constData());
}

void CopyFileChecked(const QString& source, const QString& target) {
    const auto fail = [&](int error) {
        throw Error(QFileInfo(source).fileName() + QStringLiteral(": ") + SysErrorMessage(error));
    };
    const QByteArray sourceName = QFile::encodeName(source);
    struct stat from {};
    if (::stat(sourceName.constData(), &from) != 0)
        fail(errno);
    struct stat to {};
    // The same device and inode mean the target is the source itself, and there is nothing to
    // copy.
    if (::stat(QFile::encodeName(target).constData(), &to) == 0 && to.st_dev == from.st_dev &&
        to.st_ino == from.st_ino)
        return;
    const int fd = ::open(sourceName.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    // The buffer is sized from stat; a file that shrinks while it is read fails with EIO.
    QByteArray bytes(qsizetype(from.st_size), Qt::Uninitialized);
    int readError = 0;
    for (qsizetype done = 0; done < bytes.size() && readError == 0;) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0)
            readError = EIO; // the file shrank while it was read
        else if (errno != EINTR)
            readError = errno;
    }
    ::close(fd);
    if (readError != 0)
        fail(readError);
    // The copy takes the source's permission bits, 07777 included.
    if (const int error = writeAtomically(target, bytes, from.st_mode & 07777))
        fail(error);
}

QString existingFolderForm(const QString& path) {
    // Anything other than an absolute path of an existing folder gives an empty string; "/tmp//x"
    // gives "/tmp/x/".
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
        return {};
    return withSeparator(QDir::cleanPath(path));
}

} // namespace vx
