#ifndef QN_UI_QNEXPORTWIZARD_H
#define QN_UI_QNEXPORTWIZARD_H

#include "export/QNExportEngine.h"

#include <QWizard>

#include <string>
#include <vector>

class QNExportLimitPage;
class QNExportMobileSizePage;
class QNExportNamingPage;
class QNExportOverspillWarningPage;
class QNExportPackagingPage;
class QNExportTypePage;
class QNExportVolumePage;

// The export wizard: the export type, then by type the size limits (custom), the mobile size
// (mobile and e-mail) or the overspill warning (overspill), the naming, and last the format
// and packaging (custom) or the volume name (overspill). Finish asks for the target folder
// and runs the export engine with the pages' settings; the wizard closes after the run,
// whatever its result. Cancel closes it without an export.
//
//     custom:     628 type, 622 limits, 625 naming, 626 packaging
//     mobile:     628 type, 623 mobile size, 625 naming
//     overspill:  628 type, 624 warning, 625 naming, 627 volume
//
// The mode views' Export command runs it modally over the main window with the tray's
// selection (RunExportCommand). Buttons: Back 12323, Next 12324, Finish 12325, Cancel 2,
// Help 9 (control ids); the pages' ids are their dialog ids.
class QNExportWizard : public QWizard {
    Q_OBJECT

public:
    static constexpr int TypePageId = 628;
    static constexpr int LimitPageId = 622;
    static constexpr int MobileSizePageId = 623;
    static constexpr int OverspillWarningPageId = 624;
    static constexpr int NamingPageId = 625;
    static constexpr int PackagingPageId = 626;
    static constexpr int VolumePageId = 627;
    static constexpr int BackId = 12323;
    static constexpr int NextId = 12324;
    static constexpr int FinishId = 12325;
    static constexpr int CancelId = 2;
    static constexpr int HelpId = 9;

    // A copy of the list is kept; the pictures stay the image manager's.
    explicit QNExportWizard(std::vector<Image*> images, QWidget* parent = nullptr);
    ~QNExportWizard() override;

    // The Export command: the wizard, modal over the owner's window, with the pictures; when
    // the run stopped at a picture the user is told once more ("UIDialogExportErrorsOccured");
    // then the window is activated again.
    static void RunExportCommand(QWidget* owner, std::vector<Image*> images);

    // ---- Settings (see QNExportEngine)
    std::vector<Image*> GetImages() const { return m_engine.GetImages(); }
    QN::EnumerationOption* GetFormatOption() const { return m_engine.GetFormatOption(); }
    void SetFormatOption(QN::EnumerationOption* option) { m_engine.SetFormatOption(option); }
    int GetExportType() const { return m_engine.GetExportType(); }
    void SetExportType(int type) { m_engine.SetExportType(type); }
    int GetMobileSize() const { return m_engine.GetMobileSize(); }
    void SetMobileSize(int size) { m_engine.SetMobileSize(size); }
    int GetNamingScheme() const { return m_engine.GetNamingScheme(); }
    void SetNamingScheme(int scheme) { m_engine.SetNamingScheme(scheme); }
    std::string GetBaseName() const { return m_engine.GetBaseName(); }
    void SetBaseName(std::string name) { m_engine.SetBaseName(std::move(name)); }
    int GetPackaging() const { return m_engine.GetPackaging(); }
    void SetPackaging(int packaging) { m_engine.SetPackaging(packaging); }
    std::string GetTargetFolder() const { return m_engine.GetTargetFolder(); }
    void SetTargetFolder(std::string folder) { m_engine.SetTargetFolder(std::move(folder)); }
    std::string GetVolumeName() const { return m_engine.GetVolumeName(); }
    void SetVolumeName(std::string name) { m_engine.SetVolumeName(std::move(name)); }
    int GetQuality() const { return m_engine.GetQuality(); }
    void SetQuality(int quality) { m_engine.SetQuality(quality); }
    int GetCompression() const { return m_engine.GetCompression(); }
    void SetCompression(int compression) { m_engine.SetCompression(compression); }
    int GetWidthLimit() const { return m_engine.GetWidthLimit(); }
    void SetWidthLimit(int limit) { m_engine.SetWidthLimit(limit); }
    int GetHeightLimit() const { return m_engine.GetHeightLimit(); }
    void SetHeightLimit(int limit) { m_engine.SetHeightLimit(limit); }
    bool GetWithDescriptions() const { return m_engine.GetWithDescriptions(); }
    void SetWithDescriptions(bool with) { m_engine.SetWithDescriptions(with); }
    bool ErrorsOccurred() const { return m_engine.ErrorsOccurred(); }
    const char* ErrorsLabel() const { return m_engine.ErrorsLabel(); }

    // The overspill warning acknowledged once ("OverspillWarningUnderstood"; the setter
    // changes the configuration in memory, saved with it).
    static bool IsOverspillWarningAcknowledged();
    static void AcknowledgeOverspillWarning();

    // ---- The run
    // The folder dialog ("UIDialogExportSelectTarget") until it gives a folder (a path that is
    // not one is refused with "UIDialogNotDirectory"), stored as the target folder. False,
    // with the folder unchanged, when the user cancelled.
    bool ChooseTargetFolder();
    bool RunExport() { return m_engine.RunExport(); }
    bool ExportImage(Image* image, int index, std::vector<std::string>& written)
    {
        return m_engine.ExportImage(image, index, written);
    }
    // What every Finish does after its page's own check: the target folder, then the run.
    // True (the wizard may close) when a folder was chosen, whatever the run gave.
    bool FinishExport();

    QNExportEngine& GetEngine() { return m_engine; }
    QNExportTypePage* GetTypePage() const { return m_typePage; }
    QNExportLimitPage* GetLimitPage() const { return m_limitPage; }
    QNExportMobileSizePage* GetMobileSizePage() const { return m_mobileSizePage; }
    QNExportOverspillWarningPage* GetOverspillWarningPage() const { return m_warningPage; }
    QNExportNamingPage* GetNamingPage() const { return m_namingPage; }
    QNExportPackagingPage* GetPackagingPage() const { return m_packagingPage; }
    QNExportVolumePage* GetVolumePage() const { return m_volumePage; }

    // Back as the button does it: the current page reads its controls first and may keep
    // the wizard where it is.
    void GoBack();

private:
    QNExportEngine m_engine;
    QNExportTypePage* m_typePage = nullptr;
    QNExportLimitPage* m_limitPage = nullptr;
    QNExportMobileSizePage* m_mobileSizePage = nullptr;
    QNExportOverspillWarningPage* m_warningPage = nullptr;
    QNExportNamingPage* m_namingPage = nullptr;
    QNExportPackagingPage* m_packagingPage = nullptr;
    QNExportVolumePage* m_volumePage = nullptr;
};

#endif
