#include "app/QNRecoveredFiles.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "controls/LabelFormatter.h"
#include "controls/QNPrompt.h"
#include "import/ImportRecovery.h"
#include "import/QNImportEngine.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <system_error>

void QNRecoveredFiles::Offer(QWidget* parent, const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    QStringList pictures;
    for (const std::string& file : files) {
        if (!ImportRecovery::IsPreviewName(std::filesystem::path(file).filename().string()))
            pictures << QString::fromStdString(file);
    }
    const QString folder =
        QString::fromStdString(std::filesystem::path(files.front()).parent_path().string());
    QString list;
    const int shown = std::min<int>(static_cast<int>(pictures.size()), 10);
    for (int i = 0; i < shown; ++i)
        list += QStringLiteral("\n") + QFileInfo(pictures[i]).fileName();
    if (pictures.size() > shown)
        list += QStringLiteral("\n...");
    QString text;
    try {
        text = LabelText(XercesLabelFile::Instance().GetLabel("UIDialogRecoveredFiles"));
    } catch (const QNException&) {
        text = QStringLiteral("UIDialogRecoveredFiles");
    }
    text += QStringLiteral("\n\n") + folder + list;
    if (pictures.isEmpty() || !QNPrompt::AskYesNo(parent, text, {}, QMessageBox::Question))
        return;
    QNImportEngine engine(parent);
    if (!engine.RunFileImport(pictures))
        return; // the engine showed what failed; every file stays in the folder
    // Each picture has its copy in the repository now: the set-aside files go.
    for (const std::string& file : files) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
    std::error_code ec;
    std::filesystem::remove(folder.toStdString(), ec);
}
