#ifndef QN_UI_QNFIRSTRUNWIZARD_H
#define QN_UI_QNFIRSTRUNWIZARD_H

#include <QWizard>

namespace QN {
class XercesConfigurationFile;
class XercesDataElementManager;
} // namespace QN

class QNCameraTypePage;
class QNLocalePage;
class QNStoragePage;
class QNUserLevelPage;

// The wizard of the program's first start: the folder of the picture collection, the kind of
// camera, the user's experience and the description languages. Start-up runs it modally over
// the main window while "FirstRun" is true:
//     QNFirstRunWizard wizard(mainWindow);
//     if (wizard.exec() == QNFirstRunWizard::FinishId)
//         config.SetBool("FirstRun", false);
// Nothing is stored before Finish (only the storage page's Next may create the folder). Finish
// stores "RepositoryPath" and "DefaultLocale", switches the data elements on by a visibility
// profile of (user level, camera type), marks the chosen languages active and refreshes every
// registered panel. Cancel is disabled and the window has no close box; Esc does nothing.
// Pages (ids = their template ids): storage 712, camera type 708, user level 709, locale 710.
class QNFirstRunWizard : public QWizard {
    Q_OBJECT

public:
    static constexpr int StoragePageId = 712;
    static constexpr int CameraTypePageId = 708;
    static constexpr int UserLevelPageId = 709;
    static constexpr int LocalePageId = 710;
    static constexpr int BackId = 12323;
    static constexpr int NextId = 12324;
    static constexpr int FinishId = 12325;  // also the result of a finished run
    static constexpr int CancelId = 2;
    static constexpr int HelpId = 9;

    // Camera types and user levels, as the pages' radio buttons give them.
    enum CameraType { Digital = 0, Analogue = 1, DigitalAndAnalogue = 2 };
    enum UserLevel { Basic = 0, Experienced = 1, Skilled = 2 };

    explicit QNFirstRunWizard(QWidget* parent = nullptr);
    ~QNFirstRunWizard() override;

    int GetCameraType() const { return m_cameraType; }
    int GetUserLevel() const { return m_userLevel; }
    // Values outside 0 to 2 are ignored.
    void SetCameraType(int type);
    void SetUserLevel(int level);

    // The work of Finish; true.
    bool ApplySettings();

    QN::XercesDataElementManager* GetDataElements() const { return m_dataElements; }
    QN::XercesConfigurationFile* GetConfiguration() const { return m_config; }

    QNStoragePage* GetStoragePage() const { return m_storagePage; }
    QNCameraTypePage* GetCameraTypePage() const { return m_cameraTypePage; }
    QNUserLevelPage* GetUserLevelPage() const { return m_userLevelPage; }
    QNLocalePage* GetLocalePage() const { return m_localePage; }

    // Finish: ApplySettings, then the run ends with FinishId.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnPageChanged(int id);
    void ApplyVisibilityProfile();

    QN::XercesDataElementManager* m_dataElements;
    QN::XercesConfigurationFile* m_config;
    int m_cameraType = Digital;
    int m_userLevel = Basic;
    QNStoragePage* m_storagePage = nullptr;
    QNCameraTypePage* m_cameraTypePage = nullptr;
    QNUserLevelPage* m_userLevelPage = nullptr;
    QNLocalePage* m_localePage = nullptr;
};

#endif
