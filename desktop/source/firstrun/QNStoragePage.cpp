/*
 * Asks for the collection folder and makes sure that it exists before the wizard moves on. The
 * line edit holds the one copy of the answer: initializePage puts the proposal there, Browse
 * overwrites it, and GetFolder and validatePage read it. validatePage is the gate behind Next and
 * the one place that touches the disk to create something.
 */
#include "firstrun/QNStoragePage.h"

#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "firstrun/QNFirstRunWizard.h"
#include "system/QNFolderChooser.h"
#include "system/QNPrompt.h"
#include "text/TextConversion.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

QNStoragePage::QNStoragePage(QWidget* parent)
    : QNWizardPage(QNFirstRunWizard::StoragePageId, "UIDialogFirstRunTitle", parent)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const QFont font = QNAppFonts::AppDefaultFont();
    // Returns the label instead of placing it, since the grid cell and span differ from call to
    // call.
    auto label = [&](int id, const std::string& text) {
        auto* l = new QLabel(LabelText(text), this);
        l->setWordWrap(true);
        l->setFont(font);
        ControlId::Set(l, id);
        return l;
    };

    auto* layout = new QGridLayout(this);
    layout->addWidget(label(HeadingId, labels.GetLabel("UIDialogFirstRunStorageLabel")), 0, 0, 1, 2);
    layout->addWidget(label(FolderLabelId, labels.GetLabel("UIDialogFirstRunStorageBothLabel")), 1, 0);
    m_folder = new QLineEdit(this);
    m_folder->setFont(font);
    ControlId::Set(m_folder, FolderEditId);
    layout->addWidget(m_folder, 1, 1);
    m_browse = new QPushButton(LabelText(labels.GetLabel("UIDialogFirstRunStorageBrowse")), this);
    m_browse->setFont(font);
    ControlId::Set(m_browse, BrowseId);
    layout->addWidget(m_browse, 2, 1, Qt::AlignRight);
    layout->addWidget(label(InfoId, labels.GetLabel("UIDialogFirstRunStorageInfo")), 3, 0, 1, 2);
    // Row 4 is empty and takes the spare height, which keeps the controls together at the top.
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(1, 1);

    connect(m_browse, &QPushButton::clicked, this, [this] { Browse(); });
}

QString QNStoragePage::ProposedFolder()
{
    // The system's pictures folder when it exists (the new folder is made one level deep),
    // else the working folder.
    QString base = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // writableLocation may name a folder that does not exist, and validatePage could not create a
    // collection folder below it.
    if (base.isEmpty() || !QDir(base).exists())
        base = QDir::currentPath();
    return QDir::toNativeSeparators(QDir(base).filePath(QString::fromUtf8(CollectionFolderName)));
}

void QNStoragePage::initializePage()
{
    // The proposal is made once: a folder typed or chosen before stays when the user comes back.
    if (!m_proposed) {
        m_folder->setText(ProposedFolder());
        m_proposed = true;
    }
}

// The text is not trimmed or checked here; validatePage decodes the same UTF-8 with u8path, so
// names beyond ASCII survive.
std::string QNStoragePage::GetFolder() const { return ToUtf8String(m_folder->text()); }

void QNStoragePage::Browse()
{
    const QString folder = QNFolderChooser::Choose(
        this, LabelText(XercesLabelFile::Instance().GetLabel("UIDialogFirstRunStorageBrowseBothLabel")));
    // An empty answer from the chooser leaves the typed folder as it is.
    if (!folder.isEmpty())
        m_folder->setText(QDir::toNativeSeparators(folder));
}

// QWizard stays on the page when this returns false. An existing folder passes unchanged, an
// existing file is refused, and a missing path is created.
bool QNStoragePage::validatePage()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const fs::path path = fs::u8path(GetFolder());
    // The error_code overloads keep file system errors from being thrown as exceptions. If exists
    // fails, it yields false and the path goes on to the attempt to create it.
    std::error_code ec;
    if (fs::exists(path, ec)) {
        if (fs::is_directory(path, ec))
            return true;
        QNPrompt::Error(this, LabelText(labels.GetLabel("UIDialogFirstRunStorageSelectedFile")),
                        LabelText(labels.GetLabel("UIDialogError")));
        return false;
    }
    // One level only: a folder under a missing parent is refused, never made with its parents.
    bool created = false;
    // An empty path skips creation and ends in the message below.
    if (!path.empty()) {
        std::error_code createError;
        fs::create_directory(path, createError);
        // The return value of create_directory is not used, because it is also false when the
        // folder already exists; the error code and a second look at the disk decide.
        created = !createError && fs::is_directory(path, ec);
    }
    if (created)
        return true;
    QNPrompt::Error(this, LabelText(labels.GetLabel("UIDialogFirstRunStorageCouldNotCreate")),
                    LabelText(labels.GetLabel("UIDialogError")));
    return false;
}

int QNStoragePage::nextId() const { return QNFirstRunWizard::CameraTypePageId; }
