#include "app/QNRecoveredFiles.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "controls/LabelFormatter.h"
#include "controls/QNPrompt.h"
#include "import/ImportRecovery.h"
#include "import/QNImportEngine.h"
#include "import/RepositorySetAside.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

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
    static bool offering = false;
    if (offering || repository.empty())
        return;
    const RepositorySetAside::Waiting waiting = RepositorySetAside::Pending(repository);
    if (waiting.folder.empty())
        return;
    struct Open {
        bool& flag;
        ~Open() { flag = false; }
    } open{offering = true};
    QStringList pictures;
    for (const std::string& file : waiting.files) {
        if (!IsPreview(std::filesystem::path(file).filename().string()))
            pictures << QString::fromStdString(file);
    }
    if (pictures.isEmpty() && waiting.entries.empty()) {
        RepositorySetAside::Answered(repository);
        return;
    }
    QString list;
    const int shown = std::min<int>(static_cast<int>(pictures.size()), 10);
    for (int i = 0; i < shown; ++i)
        list += QStringLiteral("\n") + QFileInfo(pictures[i]).fileName();
    if (pictures.size() > shown)
        list += QStringLiteral("\n...");
    QString text = Label("UIDialogRecoveredFiles") + QStringLiteral("\n\n") + QString::fromStdString(waiting.folder) + list;
    if (!waiting.entries.empty()) {
        QStringList ids;
        for (long id : waiting.entries)
            ids << QString::number(id);
        text += QStringLiteral("\n\n") + LabelFormatter::Format(Label("UIDialogRecoveredFilesOthers"),
                                                                {ids.join(QStringLiteral(", "))});
    }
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
    const bool more = std::any_of(after.files.begin(), after.files.end(), [&](const std::string& file) {
        return std::find(waiting.files.begin(), waiting.files.end(), file) == waiting.files.end();
    });
    if (imported) {
        // Each picture has its copy in the repository now: the set-aside files go.
        for (const std::string& file : waiting.files) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
        std::error_code ec;
        std::filesystem::remove(waiting.folder, ec); // only when empty
    }
    // Failed: the engine showed what failed, and every file stays in the folder.
    if (!more)
        RepositorySetAside::Answered(repository);
}
