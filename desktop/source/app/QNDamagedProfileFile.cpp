/*
 * Handles a profile file that failed to load at start: it finds the file to blame, asks the user
 * whether the shipped copy should replace it, swaps the two and carries over what could be read.
 * Offer drives the other methods. The order matters there: the damaged file is read before PutBack
 * renames it, and the values read are handed to Keep only once the shipped copy is in place. A
 * true result from Offer means that the load may be tried again.
 */
#include "app/QNDamagedProfileFile.h"

#include "model/exceptions/DebugSink.h"
#include "system/QNPrompt.h"
#include "app/QNProfileRepair.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The program's window title as its windows say it: from the profile's label file unless that
// is what cannot be read, else from the shipped one; in the configured language where the
// configuration can still be read, else English.
QString WindowTitle(const std::string& culprit)
{
    std::string locale = "en";
    try {
        locale = XercesConfigurationFile::Instance().GetString("UsedUILocale");
    } catch (const QNException&) {
        // The configuration is what cannot be read.
    }
    std::error_code ec;
    for (const std::string& folder : {fs::current_path(ec).string(), QNDamagedProfileFile::ShippedFolder()}) {
        const fs::path file = fs::path(folder) / XercesLabelFile::DefaultFileName;
        // The culprit itself is skipped, since it has just failed to load. The comparison is
        // between files and not path texts, so a relative and an absolute name of the same file
        // match.
        if (folder.empty() || !fs::is_regular_file(file, ec) || fs::equivalent(file, culprit, ec))
            continue;
        try {
            XercesLabelFile labels(file.string(), locale);
            const std::string title = labels.GetLabel("UITitleSprig");
            // An empty label, or one equal to its own key, counts as no title, and the next folder
            // is tried.
            if (!title.empty() && title != "UITitleSprig")
                return QString::fromStdString(title);
        } catch (const QNException&) {
            // Not readable either (or not in that language): the next, else the program's name.
        }
    }
    return QCoreApplication::applicationName();
}

} // namespace

std::string QNDamagedProfileFile::Culprit(const QNXmlLoadException& failure)
{
    // A broken grammar stops the load of an XML file that may itself be sound, so an .xsd named by
    // the parser takes the blame. A diagnostic file of another kind is passed over for the file
    // being loaded.
    const std::string& grammar = failure.GetDiagnosticFile();
    if (!grammar.empty() && fs::path(grammar).extension() == ".xsd")
        return grammar;
    return failure.GetFile();
}

std::string QNDamagedProfileFile::ShippedFolder()
{
    std::error_code ec;
    // When set, QN_SHIPPED decides alone: if it names no folder, the result is empty and the
    // installed profile is not tried.
    if (const char* shipped = std::getenv("QN_SHIPPED"); shipped && *shipped)
        return fs::is_directory(shipped, ec) ? std::string(shipped) : std::string();
    if (!QCoreApplication::instance())
        return std::string();
    // A program in /usr/lib/qncatalogue, for example, gives /usr/share/qncatalogue/profile.
    const fs::path installed =
        fs::path(QCoreApplication::applicationDirPath().toStdString()) / ".." / ".." / "share" / "qncatalogue" / "profile";
    return fs::is_directory(installed, ec) ? fs::weakly_canonical(installed, ec).string() : std::string();
}

bool QNDamagedProfileFile::IsProgramOwned(const std::string& fileName)
{
    // Only the last part of the path counts, so the answer is the same for a file in any folder.
    const fs::path name = fs::path(fileName).filename();
    return name == "QNDataElements.xml" || name == "QNUIStrings.xml" || name.extension() == ".xsd";
}

bool QNDamagedProfileFile::PutBack(const std::string& file, const std::string& shippedFolder, std::string& error)
{
    std::error_code ec;
    const fs::path target(file);
    const fs::path shipped = fs::path(shippedFolder) / target.filename();
    if (!fs::is_regular_file(shipped, ec)) {
        error = "the shipped copy " + shipped.string() + " is not there";
        return false;
    }
    // The copy is made beside the target first: a failed copy leaves the target untouched, and the
    // last step is only a rename within one folder.
    const fs::path temp = target.string() + ".new";
    fs::copy_file(shipped, temp, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        // The text is put together before the clean-up, because remove overwrites ec.
        error = "cannot copy " + shipped.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    // symlink_status looks at a link itself, so a link that leads nowhere is moved aside too. A
    // target that is missing skips this step and is simply filled. The rename replaces a
    // ".damaged" file kept from an earlier time.
    if (fs::exists(fs::symlink_status(target, ec))) {
        fs::rename(target, target.string() + ".damaged", ec);
        if (ec) {
            error = "cannot keep the damaged file as " + target.string() + ".damaged: " + ec.message();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        error = "cannot put " + target.string() + " in place: " + ec.message();
        return false;
    }
    QN::DebugOutput("Start-up: " + target.string() + " was damaged; the shipped copy was put back");
    return true;
}

bool QNDamagedProfileFile::Offer(const QNXmlLoadException& failure, bool mayPutBack)
{
    // Fixed texts: the label file may be the file that cannot be read. What is wrong and what
    // can be done lead; where the parser stopped follows.
    const QString details = QStringLiteral("\n\n") + QString::fromStdString(failure.Describe());
    const std::string culprit = Culprit(failure);
    const QString caption = WindowTitle(culprit);
    const QString name = QString::fromStdString(culprit);
    // Also where a start from the desktop's menu leaves its words (the session's log).
    std::fprintf(stderr, "qncatalogue: Start-up: cannot read %s\n", failure.Describe().c_str());
    const bool keeps = QNProfileRepair::Keeps(culprit);
    // This must happen now, while the damaged file still has its own name; PutBack renames it
    // later.
    const QNProfileRepair repair = keeps && mayPutBack ? QNProfileRepair::Read(culprit) : QNProfileRepair();
    // Without the catalogue's and the backups' places a shipped configuration would back up
    // another catalogue over the user's backups.
    const QStringList missingPlaces = repair.MissingPlaceKeys();
    // An empty folder stands for every reason not to offer: a call that may only tell, a file that
    // is neither the program's own nor one the repair keeps, places that could not be read, or no
    // shipped profile found.
    const std::string shipped =
        mayPutBack && (IsProgramOwned(culprit) || keeps) && missingPlaces.isEmpty() ? ShippedFolder() : std::string();
    // With an empty folder this is the bare file name in the working folder, which can be the
    // damaged file itself. The test for empty below therefore has to come with the test for a
    // regular file.
    const fs::path shippedFile = fs::path(shipped) / fs::path(culprit).filename();
    std::error_code ec;
    if (shipped.empty() || !fs::is_regular_file(shippedFile, ec)) {
        QString todo =
            IsProgramOwned(culprit)
                ? QStringLiteral("The file %1 is damaged. Copy it again from the program's shipped profile, "
                                 "or remove it and start the program with its launcher, which puts the "
                                 "shipped copy back.")
                : QStringLiteral("The file %1 is damaged or unreadable. Put back a copy of it from your own "
                                 "copy of the profile, or repair it. Removed, it comes back with the shipped "
                                 "values at the next start with the program's launcher, and what you set "
                                 "in it is lost.");
        if (!missingPlaces.isEmpty())
            todo += QStringLiteral(" The shipped copy is not put back by the program: where the catalogue, its "
                                   "backups and the pictures are (%1) cannot be read from the damaged file.")
                        .arg(missingPlaces.join(QStringLiteral(", ")));
        // The name is filled in before the details are added, so a percent sign with a digit in
        // the parser's text is not taken for a place marker.
        QNPrompt::Show({nullptr, QMessageBox::Critical, caption,
                        todo.arg(name) + details +
                            QStringLiteral("\n\nFailed to load critical files. Application can not start."),
                        QMessageBox::Ok, QMessageBox::Ok});
        return false;
    }
    const QString kept =
        !keeps ? QString()
        : fs::path(culprit).filename() == "QNDataElements.xml"
            ? QStringLiteral(" The choices of fields and content languages that can still be read from the damaged "
                             "file are kept.")
            : QStringLiteral(" The settings that can still be read from the damaged file are kept.");
    // Both values go in with one arg call, so a "%2" within the file name would stay as it is. %1
    // stands twice and gets the name both times.
    const QString question =
        QStringLiteral("The file %1 is damaged. Put back the copy shipped with the program?%2 The damaged file "
                       "is kept as %1.damaged. Without it the program cannot start.")
            .arg(name, kept);
    // Any answer but Yes leaves the files as they are, and the start counts as failed.
    if (QNPrompt::Show({nullptr, QMessageBox::Critical, caption, question + details,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes}) != QMessageBox::Yes)
        return false;
    std::string error;
    if (!PutBack(culprit, shipped, error)) {
        QNPrompt::Show({nullptr, QMessageBox::Critical, caption,
                        QStringLiteral("The shipped copy could not be put back: ") + QString::fromStdString(error),
                        QMessageBox::Ok, QMessageBox::Ok});
        return false;
    }
    if (keeps) {
        std::string defaultLocale;
        // Only the data-element file needs the default locale; for the others, or when the
        // configuration cannot be read, it stays empty.
        if (fs::path(culprit).filename() == "QNDataElements.xml") {
            try {
                defaultLocale = XercesConfigurationFile::Instance().GetString("DefaultLocale");
            } catch (const QNException&) {
                // Not readable either: the languages keep what was read of them.
            }
        }
        // The culprit's path now holds the shipped copy, while repair still has what was read
        // before the swap.
        const QString said = repair.Keep(culprit, shippedFile.string(), defaultLocale);
        QN::DebugOutput("Start-up: " + said.toStdString());
        QNPrompt::Show({nullptr, QMessageBox::Information, caption,
                        QStringLiteral("The shipped copy of %1 was put back; the damaged file is kept as %1.damaged.")
                                .arg(name) +
                            QStringLiteral("\n\n") + said,
                        QMessageBox::Ok, QMessageBox::Ok});
    }
    return true;
}
