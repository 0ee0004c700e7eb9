/*
 * Asks the user about pictures that were set aside and, on a Yes, imports them again. Offer takes
 * what is pending for the repository, leaves out previews, builds one text from up to three parts
 * and then goes one of three ways: a plain notice, a No, or an import. Answered closes the matter
 * on each of them, except when the import itself set new files aside.
 */
#include "app/QNRecoveredFiles.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "text/LabelFormatter.h"
#include "system/QNPrompt.h"
#include "import/ImportRecovery.h"
#include "import/QNImportEngine.h"
#include "import/RepositorySetAside.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// A label that cannot be loaded gives its own key, so the question is still shown.
QString Label(const char* key)
{
    try {
        return LabelText(XercesLabelFile::Instance().GetLabel(key));
    } catch (const QNException&) {
        return QString::fromLatin1(key);
    }
}

// A preview of a picture on another storage, also under the name a second set-aside gives.
bool IsPreview(const std::string& name)
{
    return ImportRecovery::IsPreviewName(name) ||
           (name.rfind("image", 0) == 0 && name.find("_preview-") != std::string::npos);
}

} // namespace

void QNRecoveredFiles::Offer(QWidget* parent, const std::string& repository)
{
    // The dialogs and the import may let events run, and a second offer started by one would ask
    // about the same files; it returns at once instead.
    static bool offering = false;
    if (offering || repository.empty())
        return;
    const RepositorySetAside::Waiting waiting = RepositorySetAside::Pending(repository);
    if (waiting.folder.empty() && waiting.doubtful.empty())
        return;
    struct Open {
        bool& flag;
        // Clears the flag on every way out, an exception included.
        ~Open() { flag = false; }
    } open{offering = true};
    QStringList pictures;
    for (const std::string& file : waiting.files) {
        if (!IsPreview(std::filesystem::path(file).filename().string()))
            pictures << QString::fromStdString(file);
    }
    // Only previews are left: nobody is asked, and the files stay in the folder.
    if (pictures.isEmpty() && waiting.entries.empty() && waiting.doubtful.empty()) {
        RepositorySetAside::Answered(repository);
        return;
    }
    const auto idList = [](const std::vector<long>& entries) {
        QStringList ids;
        for (long id : entries)
            ids << QString::number(id);
        return ids.join(QStringLiteral(", "));
    };
    QString text;
    if (!pictures.isEmpty() || !waiting.entries.empty()) {
        QString list;
        // With 12 pictures the text names 10 and ends in "..."; with exactly 10 there are no dots.
        const int shown = std::min<int>(static_cast<int>(pictures.size()), 10);
        for (int i = 0; i < shown; ++i)
            list += QStringLiteral("\n") + QFileInfo(pictures[i]).fileName();
        if (pictures.size() > shown)
            list += QStringLiteral("\n...");
        text = Label("UIDialogRecoveredFiles") + QStringLiteral("\n\n") + QString::fromStdString(waiting.folder) + list;
    }
    if (!waiting.entries.empty())
        text += QStringLiteral("\n\n") +
                LabelFormatter::Format(Label("UIDialogRecoveredFilesOthers"), {idList(waiting.entries)});
    if (!waiting.doubtful.empty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += LabelFormatter::Format(Label("UIDialogRecoveredFilesDoubtful"), {idList(waiting.doubtful)});
    }
    // Without pictures there is nothing to import, so the notice has only an OK.
    if (pictures.isEmpty()) {
        QNPrompt::Show({parent, QMessageBox::Information, {}, text, QMessageBox::Ok, QMessageBox::Ok});
        RepositorySetAside::Answered(repository);
        return;
    }
    if (!QNPrompt::AskYesNo(parent, text, {}, QMessageBox::Question)) {
        RepositorySetAside::Answered(repository);
        return;
    }
    QNImportEngine engine(parent);
    const bool imported = engine.RunFileImport(pictures);
    // What the import itself set aside meanwhile waits for the next offer.
    const RepositorySetAside::Waiting after = RepositorySetAside::Pending(repository);
    // Compares by path with the list taken before the import. One new file is enough to skip
    // Answered below, which keeps the note for the next offer.
    const bool more = std::any_of(after.files.begin(), after.files.end(), [&](const std::string& file) {
        return std::find(waiting.files.begin(), waiting.files.end(), file) == waiting.files.end();
    });
    if (imported) {
        // Each picture has its copy in the repository now: the set-aside files go.
        for (const std::string& file : waiting.files) {
            // The loop covers the previews too. A file that cannot be removed is passed over, and
            // the folder, then not empty, stays as well.
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
        std::error_code ec;
        if (!waiting.folder.empty())
            std::filesystem::remove(waiting.folder, ec); // only when empty
    }
    // Failed: the engine showed what failed, and every file stays in the folder.
    if (!more)
        RepositorySetAside::Answered(repository);
}
