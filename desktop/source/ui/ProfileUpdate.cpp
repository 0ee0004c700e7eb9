/*
 * Brings a profile folder up to date with the shipped one. Update lists the shipped files and the
 * optional help files, then chooses by presence and name: a file the profile lacks is copied, a
 * never-edited one is replaced when its digest differs, the two settings files gain missing keys,
 * and an existing file of another kind stays as it is. A failure on one file joins the error list
 * and the run goes on with the next. RunCommand applies this to the current directory and prints
 * the outcome.
 */
#include "ui/ProfileUpdate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

// Files shipped read-only in spirit: the program never writes them and users have no reason to.
bool IsNeverEdited(const QString& relative)
{
    // Compared against the path relative to the profile, with forward slashes; Update puts "help/"
    // before the names from the separate help folder so that they match here.
    return relative == QLatin1String("QNUIStrings.xml") || relative.endsWith(QLatin1String(".xsd")) ||
           relative.startsWith(QLatin1String("help/"));
}

bool IsKeyValueFile(const QString& relative)
{
    return relative == QLatin1String("QNConfiguration.xml") || relative == QLatin1String("QNUser.xml");
}

// An unreadable file gives an empty array, which differs from the 32 bytes of a real digest, so an
// unreadable target counts as changed and is copied again.
QByteArray Digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

// Copies atomically: a temporary file in the target folder, then the rename.
bool CopyAtomically(const QString& from, const QString& to, QString* error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
        return false;
    }
    // QSaveFile does not create folders, so the target's folder has to exist before the open; this
    // matters for files in subfolders such as help/.
    QDir().mkpath(QFileInfo(to).absolutePath());
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(to, out.errorString());
        return false;
    }
    // Runs after the commit, because only then does the target name refer to the new file; the
    // copy takes on the source's permissions.
    QFile::setPermissions(to, in.permissions());
    return true;
}

bool ReadDocument(const QString& path, QDomDocument* doc, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    // Namespace processing is off, so tagName() gives names as written, prefix included. A parse
    // error is reported as path:line:column: message.
    if (!doc->setContent(&f, false, &message, &line, &column)) {
        *error = QStringLiteral("%1:%2:%3: %4").arg(path).arg(line).arg(column).arg(message);
        return false;
    }
    if (doc->documentElement().isNull()) {
        *error = QStringLiteral("%1: no root element").arg(path);
        return false;
    }
    return true;
}

// Looks at direct children only and returns the first match; a null element means there is none.
QDomElement ChildElement(const QDomElement& parent, const QString& name)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.tagName() == name)
            return e;
    return {};
}

} // namespace

// Merges two levels, sections below the root and keys below a section, and leaves keys the target
// already has untouched, even if their values differ. An empty list means either nothing to add or
// a failure; only the error text tells them apart, which is why it is cleared at the start.
QStringList ProfileUpdate::AddMissingKeys(const QString& shippedFile, const QString& targetFile,
                                          QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    error->clear();

    QDomDocument shipped;
    QDomDocument target;
    if (!ReadDocument(shippedFile, &shipped, error) || !ReadDocument(targetFile, &target, error))
        return {};
    QDomElement targetRoot = target.documentElement();
    if (targetRoot.tagName() != shipped.documentElement().tagName()) {
        *error = QStringLiteral("%1 is not a %2 file").arg(targetFile, shipped.documentElement().tagName());
        return {};
    }

    QStringList added;
    for (QDomElement section = shipped.documentElement().firstChildElement(); !section.isNull();
         section = section.nextSiblingElement()) {
        QDomElement mine = ChildElement(targetRoot, section.tagName());
        if (mine.isNull()) {
            // A node belongs to its document, so the section is imported as a deep copy before it
            // is appended; the shipped tree stays intact for the loop.
            targetRoot.appendChild(target.importNode(section, true));
            for (QDomElement key = section.firstChildElement(); !key.isNull(); key = key.nextSiblingElement())
                added << section.tagName() + QLatin1Char('/') + key.tagName();
            // A section without keys would otherwise leave the list empty, and the file would not
            // be written.
            if (section.firstChildElement().isNull())
                added << section.tagName();
            continue;
        }
        for (QDomElement key = section.firstChildElement(); !key.isNull(); key = key.nextSiblingElement()) {
            // The lookup also sees keys appended a moment ago, so a key shipped twice in this
            // section is added once.
            if (!ChildElement(mine, key.tagName()).isNull())
                continue;
            mine.appendChild(target.importNode(key, true));
            added << section.tagName() + QLatin1Char('/') + key.tagName();
        }
    }
    // With nothing added the file is not rewritten, which keeps its formatting and timestamp.
    if (added.isEmpty())
        return added;

    QSaveFile out(targetFile);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(targetFile, out.errorString());
        return {};
    }
    out.write(target.toByteArray(2));
    // A failed write makes commit fail too, so this one check covers both; the old file then stays
    // in place and no key is reported as added.
    if (!out.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(targetFile, out.errorString());
        return {};
    }
    return added;
}

ProfileUpdate::Result ProfileUpdate::Update(const QString& shippedDir, const QString& profileDir,
                                            const QString& helpDir)
{
    Result result;
    const QDir shipped(shippedDir);
    const QDir profile(profileDir);
    if (!shipped.exists()) {
        result.errors << QStringLiteral("no shipped profile at %1").arg(shippedDir);
        return result;
    }

    // (source file, name in the profile)
    QList<QPair<QString, QString>> files;
    // The whole list is gathered before the first copy, so files written below cannot turn up in
    // the iteration.
    QDirIterator it(shippedDir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        files.append({from, shipped.relativeFilePath(from)});
    }
    if (!helpDir.isEmpty() && QDir(helpDir).exists()) {
        QDirIterator help(helpDir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (help.hasNext()) {
            const QString from = help.next();
            files.append({from, QStringLiteral("help/") + QDir(helpDir).relativeFilePath(from)});
        }
    }

    for (const auto& [from, relative] : files) {
        const QString to = profile.filePath(relative);
        QString error;
        if (!QFileInfo::exists(to)) {
            if (CopyAtomically(from, to, &error))
                result.copied << relative;
            else
                result.errors << error;
        } else if (IsNeverEdited(relative)) {
            if (Digest(from) == Digest(to))
                continue;
            if (CopyAtomically(from, to, &error))
                result.refreshed << relative;
            else
                result.errors << error;
        } else if (IsKeyValueFile(relative)) {
            const QStringList keys = AddMissingKeys(from, to, &error);
            // The error text is the test here, since an empty key list is also the normal result
            // for an up-to-date file.
            if (!error.isEmpty())
                result.errors << error;
            for (const QString& k : keys)
                result.keysAdded << relative + QStringLiteral(": ") + k;
        }
    }
    return result;
}

// Additions go to stdout and errors to stderr; the return value is 0 when the result is Ok and 1
// otherwise.
int ProfileUpdate::RunCommand(const QString& shippedDir, const QString& helpDir)
{
    const Result r = Update(shippedDir, QDir::currentPath(), helpDir);
    QTextStream out(stdout);
    QTextStream err(stderr);
    for (const QString& f : r.copied)
        out << "profile: added " << f << "\n";
    for (const QString& f : r.refreshed)
        out << "profile: refreshed " << f << "\n";
    for (const QString& k : r.keysAdded)
        out << "profile: new setting " << k << "\n";
    for (const QString& e : r.errors)
        err << "profile: " << e << "\n";
    return r.Ok() ? 0 : 1;
}
