#include "app/QNDamagedProfileFile.h"

#include "model/exceptions/DebugSink.h"
#include "controls/QNPrompt.h"

#include <QCoreApplication>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string QNDamagedProfileFile::Culprit(const QNXmlLoadException& failure)
{
    const std::string& grammar = failure.GetDiagnosticFile();
    if (!grammar.empty() && fs::path(grammar).extension() == ".xsd")
        return grammar;
    return failure.GetFile();
}

std::string QNDamagedProfileFile::ShippedFolder()
{
    std::error_code ec;
    if (const char* shipped = std::getenv("QN_SHIPPED"); shipped && *shipped)
        return fs::is_directory(shipped, ec) ? std::string(shipped) : std::string();
    if (!QCoreApplication::instance())
        return std::string();
    const fs::path installed =
        fs::path(QCoreApplication::applicationDirPath().toStdString()) / ".." / ".." / "share" / "qncatalogue" / "profile";
    return fs::is_directory(installed, ec) ? fs::weakly_canonical(installed, ec).string() : std::string();
}

bool QNDamagedProfileFile::IsProgramOwned(const std::string& fileName)
{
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
    const fs::path temp = target.string() + ".new";
    fs::copy_file(shipped, temp, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot copy " + shipped.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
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
    // Fixed texts: the label file may be the file that cannot be read.
    const QString head = QStringLiteral("Failed to load critical files. Application can not start.") +
                         QStringLiteral("\n\n") + QString::fromStdString(failure.Describe());
    const std::string culprit = Culprit(failure);
    const QString name = QString::fromStdString(culprit);
    const std::string shipped = mayPutBack && IsProgramOwned(culprit) ? ShippedFolder() : std::string();
    std::error_code ec;
    if (shipped.empty() || !fs::is_regular_file(fs::path(shipped) / fs::path(culprit).filename(), ec)) {
        const QString todo =
            IsProgramOwned(culprit)
                ? QStringLiteral("The file %1 is damaged. Copy it again from the program's shipped profile, "
                                 "or remove it and start the program with its launcher, which puts the "
                                 "shipped copy back.")
                : QStringLiteral("The file %1 is damaged or unreadable. Put back a copy of it from your own "
                                 "copy of the profile, or repair it. Removed, it comes back with the shipped "
                                 "values at the next start with the program's launcher, and what you set "
                                 "in it is lost.");
        QNPrompt::Show({nullptr, QMessageBox::Critical, {}, head + QStringLiteral("\n\n") + todo.arg(name),
                        QMessageBox::Ok, QMessageBox::Ok});
        return false;
    }
    const QString question =
        QStringLiteral("The file %1 is damaged. Put back the copy shipped with the program? The damaged file "
                       "is kept as %1.damaged. Without it the program cannot start.")
            .arg(name);
    if (QNPrompt::Show({nullptr, QMessageBox::Critical, {}, head + QStringLiteral("\n\n") + question,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes}) != QMessageBox::Yes)
        return false;
    std::string error;
    if (PutBack(culprit, shipped, error))
        return true;
    QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                    QStringLiteral("The shipped copy could not be put back: ") + QString::fromStdString(error),
                    QMessageBox::Ok, QMessageBox::Ok});
    return false;
}
