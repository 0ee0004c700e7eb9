/*
 * Gathers picture files and zip archives in a list, from a file chooser, a folder scan or a drop,
 * and starts the import run when the wizard page is accepted. Paths from the three sources pass
 * through AddFile, which drops unsupported and already listed ones. Overspill mode, its volume
 * name and the duplicate policy are held by the wizard sheet and its engine; the controls write to
 * them and initializePage reads them back. Changes to the list or the volume end in
 * UpdateWizardButtons, which makes the wizard ask isComplete again.
 */
#include "import/QNImportFilesPage.h"
#include "import/ImportDuplicateChoice.h"

#include "model/exceptions/DebugSink.h"

#include "model/definitions/EnumerationOption.h"
#include "core/ImageManager.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "files/ImageFileHelpers.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "import/QNImportEngine.h"
#include "import/QNImportWizard.h"
#include "system/QNOpenFilesChooser.h"
#include "system/QNPrompt.h"
#include "text/TextConversion.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The patterns of one format option: its Extension, then each part of its ExtraData.
QString Patterns(const EnumerationOption* option)
{
    // Extension "jpg" with ExtraData "jpeg;jpe" gives "*.jpg;*.jpeg;*.jpe". Empty parts are
    // skipped, so a trailing semicolon adds no bare "*." pattern.
    QStringList patterns{QStringLiteral("*.") + QString::fromStdString(option->GetExtension())};
    const QString extra = QString::fromStdString(option->GetExtraData());
    for (const QString& part : extra.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        patterns.push_back(QStringLiteral("*.") + part);
    return patterns.join(QLatin1Char(';'));
}

} // namespace

QNImportFilesPage::QNImportFilesPage(QWidget* parent) : QNImportWizardPage(parent)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    // Read once per page: a later change of the setting does not reach a page that is already
    // built.
    m_advanced = XercesConfigurationFile::Instance().GetBool("AdvancedMode");
    const QFont font = QNAppFonts::AppDefaultFont();

    m_heading = new QLabel(LabelText(labels.GetLabel("UIDialogImportSelectFilesLabel")), this);
    ControlId::Set(m_heading, HeadingId);
    m_list = new QListWidget(this);
    ControlId::Set(m_list, ListId);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Unsorted, because the list order is the order in which Files hands the paths to the import.
    m_list->setSortingEnabled(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setAcceptDrops(true);
    m_list->viewport()->setAcceptDrops(true);
    m_list->setDragDropMode(QAbstractItemView::DropOnly);
    // Key presses arrive at the list itself, drag and drop events at its viewport, so eventFilter
    // has to watch both.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);

    auto button = [&](int id, const std::string& text) {
        auto* b = new QPushButton(LabelText(text), this);
        ControlId::Set(b, id);
        // Keeps Enter from pressing one of these buttons in place of the wizard's own default
        // button.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* addFiles = button(AddFilesId, labels.GetLabel("UIDialogImportAddFiles"));
    QPushButton* addDirectory = button(AddDirectoryId, labels.GetLabel("UIDialogImportAddDirectory"));
    QPushButton* remove = button(RemoveId, labels.GetLabel("UIDialogImportRemoveFile"));
    QPushButton* clear = button(ClearId, labels.GetLabel("UIDialogImportClearFileList"));

    m_overspill = new QCheckBox(LabelText(labels.GetLabel("UIDialogImportAsOverspill")), this);
    ControlId::Set(m_overspill, OverspillId);
    m_volumeLabel = new QLabel(LabelText(labels.GetLabel("UIDialogImportOverspillVolume")), this);
    ControlId::Set(m_volumeLabel, VolumeLabelId);
    m_volume = new QLineEdit(this);
    ControlId::Set(m_volume, VolumeId);

    // The casts give the braced list a single element type, without which the loop does not
    // compile.
    for (QWidget* w : {static_cast<QWidget*>(m_heading), static_cast<QWidget*>(m_list),
                       static_cast<QWidget*>(addFiles), static_cast<QWidget*>(addDirectory),
                       static_cast<QWidget*>(remove), static_cast<QWidget*>(clear),
                       static_cast<QWidget*>(m_overspill), static_cast<QWidget*>(m_volumeLabel),
                       static_cast<QWidget*>(m_volume)})
        w->setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {addFiles, addDirectory, remove, clear})
        buttons->addWidget(b);
    buttons->addStretch(1);
    middle->addLayout(buttons);
    layout->addLayout(middle, 1);
    auto* volumeRow = new QHBoxLayout;
    volumeRow->addWidget(m_overspill);
    volumeRow->addStretch(1);
    volumeRow->addWidget(m_volumeLabel);
    volumeRow->addWidget(m_volume);
    layout->addLayout(volumeRow);
    // What happens to pictures already in the catalogue: a choice of advanced mode.
    if (m_advanced) {
        m_duplicates = new ImportDuplicateChoice(this);
        m_duplicates->setFont(font);
        layout->addWidget(m_duplicates);
        // The policy goes to the engine at the moment of choice, so validatePage need not collect
        // it before the run.
        connect(m_duplicates, &ImportDuplicateChoice::PolicyChanged, this, [this](int policy) {
            if (m_sheet)
                m_sheet->GetEngine().SetDuplicatePolicy(policy);
        });
    }

    // Overspill only in advanced mode.
    for (QWidget* w : {static_cast<QWidget*>(m_overspill), static_cast<QWidget*>(m_volumeLabel),
                       static_cast<QWidget*>(m_volume)})
        w->setVisible(m_advanced);

    connect(addFiles, &QPushButton::clicked, this, [this] { OnAddFiles(); });
    connect(addDirectory, &QPushButton::clicked, this, [this] { OnAddDirectory(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveSelectedFiles(); });
    connect(clear, &QPushButton::clicked, this, [this] { ClearList(); });
    // Uses clicked, which setChecked does not emit, so initializePage can set the box without
    // running this handler.
    connect(m_overspill, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_advanced || !m_sheet)
            return;
        m_sheet->SetImportAsOverspill(checked ? 1 : 0);
        UpdateVolumeControls();
        UpdateWizardButtons();
    });
    connect(m_volume, &QLineEdit::textChanged, this, [this] { UpdateWizardButtons(); });
}

void QNImportFilesPage::initializePage()
{
    if (m_advanced && m_sheet) {
        // Without the block, setText would run UpdateWizardButtons while the overspill box still
        // shows its old state. The call at the end of this method does that work once, when the
        // controls agree with the sheet.
        const QSignalBlocker block(m_volume);
        m_volume->setText(ToWideString(m_sheet->GetOverspillVolume()));
        m_overspill->setChecked(m_sheet->IsImportAsOverspill() == 1);
        if (m_duplicates)
            m_duplicates->SetPolicy(m_sheet->GetEngine().GetDuplicatePolicy());
    }
    UpdateVolumeControls();
    UpdateWizardButtons();
}

// The volume name can be edited only while overspill is on. Outside advanced mode these controls
// are hidden and left as they are.
void QNImportFilesPage::UpdateVolumeControls()
{
    if (!m_advanced || !m_sheet)
        return;
    const bool overspill = m_sheet->IsImportAsOverspill() == 1;
    m_volume->setEnabled(overspill);
    m_volumeLabel->setEnabled(overspill);
}

// The list must hold a file, and an overspill import needs a volume name too: three files with
// overspill on and an empty name are not complete. The name is not trimmed, so a single space
// counts as one.
bool QNImportFilesPage::isComplete() const
{
    if (m_list->count() == 0)
        return false;
    if (m_advanced && m_sheet && m_sheet->IsImportAsOverspill() == 1)
        return !m_volume->text().isEmpty();
    return true;
}

// Must run after each change to the list, the overspill box or the volume. It stores the volume
// name before emitting completeChanged, so whoever reacts to the signal finds the sheet up to
// date.
bool QNImportFilesPage::UpdateWizardButtons()
{
    // With overspill off the sheet keeps the name it had, whatever the field holds.
    if (m_advanced && m_sheet && m_sheet->IsImportAsOverspill() == 1)
        m_sheet->SetOverspillVolume(ToUtf8String(m_volume->text()));
    emit completeChanged();
    return isComplete();
}

bool QNImportFilesPage::validatePage()
{
    // Also brings the volume name in the sheet up to date, which the check and the run below read
    // from there.
    if (!UpdateWizardButtons() || !m_sheet)
        return false;
    try {
        // Checked before the run starts, so a name already in use costs nothing: no picture has
        // been imported yet and the user can type another.
        if (m_sheet->IsImportAsOverspill() == 1 &&
            ImageManager::Instance().StorageNameExists(m_sheet->GetOverspillVolume())) {
            QNPrompt::Information(this, LabelText(XercesLabelFile::Instance().GetLabel("UIDialogOverspillVolumeNameInUse")));
            return false;
        }
        // The engine has told the user how the run went. Files it did not import stay in the
        // list, and the wizard with them; else it closes.
        if (!m_sheet->RunFileImport(Files())) {
            // Of five files where the third fails, skipping it leaves just the third here, while
            // stopping there leaves the third, fourth and fifth. Accepting the page again then
            // tries only these, not the ones already imported.
            const QStringList left = m_sheet->GetEngine().NotImported();
            if (!left.isEmpty()) {
                m_list->clear();
                m_list->addItems(left);
                UpdateWizardButtons();
                return false;
            }
        }
    } catch (const QNException& e) {
        QNPrompt::ReportException(this, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(this, e.what());
    }
    return true;
}

bool QNImportFilesPage::IsImportableFile(const QString& path)
{
    return QNImportEngine::IsZipArchive(path) || QNImportEngine::IsImportableFile(path);
}

// Unsupported files are dropped without a message. Duplicates are found by exact, case-sensitive
// path text, so the same file reached through two different paths is listed twice.
void QNImportFilesPage::AddFile(const QString& path)
{
    if (!IsImportableFile(path))
        return;
    if (m_list->findItems(path, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        m_list->addItem(path);
    UpdateWizardButtons();
}

QStringList QNImportFilesPage::Files() const
{
    QStringList files;
    for (int i = 0; i < m_list->count(); ++i)
        files.push_back(m_list->item(i)->text());
    return files;
}

void QNImportFilesPage::ClearList()
{
    m_list->clear();
    UpdateWizardButtons();
}

void QNImportFilesPage::RemoveSelectedFiles()
{
    // Row numbers are collected first, because taking items out changes both the selection and the
    // rows of the items below.
    std::vector<int> rows;
    for (const QListWidgetItem* item : m_list->selectedItems())
        rows.push_back(m_list->row(item));
    if (rows.empty())
        return;
    // From the bottom up, so that the numbers still to delete stay where they are.
    std::sort(rows.rbegin(), rows.rend());
    // With rows 1 and 3 selected, 3 goes first; taking 1 first would move the old row 4 into place
    // 3. takeItem hands over ownership, hence the delete.
    for (int row : rows)
        delete m_list->takeItem(row);
    UpdateWizardButtons();
}

// Builds label and pattern pairs separated by "|" and closed by "||". With the labels All, JPEG
// and Zip and one option for jpg and jpeg, the result is "All
// (*.jpg;*.jpeg;*.zip)|*.jpg;*.jpeg;*.zip|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|Zip (*.zip)|*.zip||".
// Each later pair brings its own leading "|", so it can be appended directly. Without options,
// only the zip patterns remain.
QString QNImportFilesPage::BuildFileFilter()
{
    const std::vector<EnumerationOption*>* options =
        XercesDataElementManager::Instance().OptionsOfFieldKey("MetadataTechnicalFormat");
    QStringList all;
    QString each;
    if (options)
        for (const EnumerationOption* option : *options) {
            // The engine takes only formats with a code above 0, so the chooser does not offer the
            // others.
            if (option->GetDBCode() <= 0)
                continue;
            const QString patterns = Patterns(option);
            all.push_back(patterns);
            each += QStringLiteral("|") + QString::fromStdString(option->GetLabelText()) + QStringLiteral(" (") +
                    patterns + QStringLiteral(")|") + patterns;
        }
    // Zip archives of pictures are imported too.
    const QString zip = QStringLiteral("*.zip");
    all.push_back(zip);
    XercesLabelFile& labels = XercesLabelFile::Instance();
    each += QStringLiteral("|") + LabelText(labels.GetLabel("UIDialogImportZipArchives")) + QStringLiteral(" (") + zip +
            QStringLiteral(")|") + zip;
    const QString joined = all.join(QLatin1Char(';'));
    return LabelText(labels.GetLabel("UIDialogAllFilesFilter")) + QStringLiteral(" (") + joined + QStringLiteral(")|") +
           joined + each + QStringLiteral("||");
}

void QNImportFilesPage::OnAddFiles()
{
    try {
        XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
        const QStringList chosen = QNOpenFilesChooser::Choose(
            this, LabelText(XercesLabelFile::Instance().GetLabel("UIDialogImportAddFiles")),
            ToWideStringAnsi(configuration.GetString("ImportPath")), BuildFileFilter());
        // Nothing chosen leaves both the list and the remembered folder untouched.
        if (chosen.isEmpty())
            return;
        for (const QString& path : chosen)
            AddFile(path);
        // The folder is remembered where the settings file can hold its name (XML cannot hold
        // every byte a file name may have); the files are added all the same.
        try {
            configuration.SetString("ImportPath", ToAnsiString(QFileInfo(chosen.front()).absolutePath()));
        } catch (const QNException& e) {
            QN::DebugOutput("Import: the folder is not remembered (" + e.GetMessage() + ")");
        }
    } catch (const QNException& e) {
        QNPrompt::ReportException(this, e);
    }
}

void QNImportFilesPage::OnAddDirectory()
{
    const std::string folder = BrowseForFolder(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogImportSelectSource")));
    if (!folder.empty())
        AddDirectory(ToWideStringAnsi(folder));
}

// Going through AddFile means that adding the same folder twice lists its files once.
void QNImportFilesPage::AddDirectory(const QString& folder)
{
    for (const QString& file : FilesOfFolder(folder))
        AddFile(file);
}

// The set of visited folders lasts for one call, so a later scan of the same folder starts afresh.
QStringList QNImportFilesPage::FilesOfFolder(const QString& folder)
{
    std::set<std::pair<unsigned long, unsigned long>> seen;
    QStringList files;
    ScanFolder(ToAnsiString(folder), seen, files);
    return files;
}

// Walks depth first and appends to files in path order: a folder with a.jpg, d.jpg and a subfolder
// b holding c.jpg yields a.jpg, b/c.jpg, d.jpg.
void QNImportFilesPage::ScanFolder(const std::string& folder, std::set<std::pair<unsigned long, unsigned long>>& seen,
                                   QStringList& files)
{
    // A folder is known by its device and inode: a link back to a folder above is not
    // followed again.
    struct stat st{};
    // stat follows links, so a linked folder reports the numbers of its target, which is what lets
    // the set recognise it. A path that is missing or no folder adds nothing.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    if (!seen.insert({static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino)}).second)
        return;
    // Collected and sorted before descending, since the file system lists entries in no fixed
    // order. The iterator is also closed by then, so deep trees do not hold one open folder per
    // level.
    std::vector<fs::path> entries;
    std::error_code ec;
    // The error code overloads do not throw: a failure ends the loop, and the entries read so far
    // are still used.
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        // An entry whose type cannot be read, such as a broken link, fails both tests and is
        // passed over.
        std::error_code typeError;
        if (fs::is_directory(entry, typeError)) {
            ScanFolder(entry.string(), seen, files);
        } else if (fs::is_regular_file(entry, typeError)) {
            const QString file = ToWideStringAnsi(entry.string());
            if (IsImportableFile(file))
                files << file;
        }
    }
}

bool QNImportFilesPage::eventFilter(QObject* watched, QEvent* event)
{
    // Delete is consumed here, so the list widget does not see the key as well.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        RemoveSelectedFiles();
        return true;
    }
    if (watched == m_list->viewport() || watched == m_list) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Drags without
            // URLs fall through to the base class.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            // Dropped files are offered one by one; dropped folders are not scanned.
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isDir())
                    AddFile(url.toLocalFile());
            drop->acceptProposedAction();
            // Consuming the drop keeps the list widget from inserting items of its own, past the
            // checks in AddFile.
            return true;
        }
    }
    return QNImportWizardPage::eventFilter(watched, event);
}
