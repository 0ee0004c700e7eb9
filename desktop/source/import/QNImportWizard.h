#ifndef QN_UI_QNIMPORTWIZARD_H
#define QN_UI_QNIMPORTWIZARD_H

#include "import/QNImportEngine.h"

#include <QStringList>
#include <QWizard>

#include <string>
#include <vector>

class QNImportFilesPage;
class QNImportSourcePage;
class RasterImage;

// The import wizard: the source page (picture files or a scanner) and the files page; Finish
// runs the import engine with the pages' choices. The mode views' Import command builds it
// over the main window and runs it modally:
//     QNImportWizard wizard(mainWindow);
//     wizard.exec();
// It opens on the source chosen last during this run of the program. Buttons: Back 12323,
// Next 12324, Finish 12325, Cancel 2, Help 9 (control ids).
class QNImportWizard : public QWizard {
    Q_OBJECT

public:
    static constexpr int SourcePageId = 630;
    static constexpr int FilesPageId = 631;
    static constexpr int BackId = 12323;
    static constexpr int NextId = 12324;
    static constexpr int FinishId = 12325;
    static constexpr int CancelId = 2;
    static constexpr int HelpId = 9;

    explicit QNImportWizard(QWidget* parent = nullptr);
    ~QNImportWizard() override;

    // 0 picture files, 1 scanner; the setter also keeps it for the next wizard of this run.
    int GetSource() const { return m_source; }
    void SetSource(int source);
    int IsImportAsOverspill() const { return m_engine.IsImportAsOverspill(); }
    void SetImportAsOverspill(int overspill) { m_engine.SetImportAsOverspill(overspill); }
    std::string GetOverspillVolume() const { return m_engine.GetOverspillVolume(); }
    void SetOverspillVolume(std::string volume) { m_engine.SetOverspillVolume(std::move(volume)); }
    void SetEnterFileNames(bool enter) { m_engine.SetEnterFileNames(enter); }
    bool GetEnterFileNames() const { return m_engine.GetEnterFileNames(); }

    // The engine's runs (see QNImportEngine).
    bool RunFileImport(QStringList paths) { return m_engine.RunFileImport(std::move(paths)); }
    bool RunTwainImport(std::vector<RasterImage*> pages) { return m_engine.RunTwainImport(std::move(pages)); }
    QNImportEngine& GetEngine() { return m_engine; }

    QNImportSourcePage* GetSourcePage() const { return m_sourcePage; }
    QNImportFilesPage* GetFilesPage() const { return m_filesPage; }

    // The source a new wizard starts with (0 when the program starts).
    static int LastSource();
    // Tests: as after a start of the program.
    static void ResetLastSource();

private:
    QNImportEngine m_engine;
    int m_source = 0;
    QNImportSourcePage* m_sourcePage = nullptr;
    QNImportFilesPage* m_filesPage = nullptr;
};

#endif
