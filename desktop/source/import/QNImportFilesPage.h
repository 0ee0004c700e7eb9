#ifndef QN_UI_QNIMPORTFILESPAGE_H
#define QN_UI_QNIMPORTFILESPAGE_H

#include "import/QNImportWizardPage.h"

#include <QStringList>

#include <set>
#include <string>
#include <utility>

class ImportDuplicateChoice;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The files page of the import wizard: the list of picture files and zip archives to import
// (files, whole folders with their subfolders, dropped files), and in advanced mode the choice
// to leave the files where they are on a named overspill volume. Finish imports the list.
// Control ids as the dialog template 631: 20071 heading, 12103 list, 12104 add files,
// 20076 add folder, 20070 remove, 20073 clear, 20308 overspill, 20310 volume label,
// 20309 volume name.
class QNImportFilesPage : public QNImportWizardPage {
    Q_OBJECT

public:
    static constexpr int HeadingId = 20071;
    static constexpr int ListId = 12103;
    static constexpr int AddFilesId = 12104;
    static constexpr int AddDirectoryId = 20076;
    static constexpr int RemoveId = 20070;
    static constexpr int ClearId = 20073;
    static constexpr int OverspillId = 20308;
    static constexpr int VolumeLabelId = 20310;
    static constexpr int VolumeId = 20309;

    explicit QNImportFilesPage(QWidget* parent = nullptr);

    void initializePage() override;
    // The wizard keeps the list when the user goes back.
    void cleanupPage() override {}
    int nextId() const override { return -1; }
    // At least one line; with overspill in advanced mode also a volume name.
    bool isComplete() const override;
    // Refuses a volume name that a storage has; else imports the list in its order.
    bool validatePage() override;

    // A picture file the import takes, or a zip archive.
    static bool IsImportableFile(const QString& path);
    // Appends the path when it is importable and not listed yet.
    void AddFile(const QString& path);
    // Every importable file below the folder, at all levels. The working folder stays as it
    // is; a folder reached twice (through links) is scanned once.
    void AddDirectory(const QString& folder);
    // The importable files below the folder that AddDirectory adds, in its order.
    static QStringList FilesOfFolder(const QString& folder);
    void RemoveSelectedFiles();
    void ClearList();
    QStringList Files() const;
    bool IsAdvancedMode() const { return m_advanced; }

    // "All pictures (*.jpg;...;*.zip)|*.jpg;...;*.zip|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|...|
    // Zip archives (*.zip)|*.zip||"
    static QString BuildFileFilter();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateVolumeControls();
    // Whether the page may finish; stores the volume name in the sheet.
    bool UpdateWizardButtons();
    void OnAddFiles();
    void OnAddDirectory();
    static void ScanFolder(const std::string& folder, std::set<std::pair<unsigned long, unsigned long>>& seen,
                           QStringList& files);

    bool m_advanced = false;
    QLabel* m_heading = nullptr;
    QListWidget* m_list = nullptr;
    QCheckBox* m_overspill = nullptr;
    QLabel* m_volumeLabel = nullptr;
    QLineEdit* m_volume = nullptr;
    ImportDuplicateChoice* m_duplicates = nullptr; // advanced mode only
};

#endif
