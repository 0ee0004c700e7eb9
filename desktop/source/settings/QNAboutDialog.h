#ifndef QN_UI_QNABOUTDIALOG_H
#define QN_UI_QNABOUTDIALOG_H

#include <QDialog>
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;

// The product line (title and version), the notices, the list of installed products and the
// way to the product-update page, which opens once the dialog has closed:
//     QNAboutDialog about(nullptr);
//     about.exec();
class QNAboutDialog : public QDialog {
    Q_OBJECT

public:
    // Control ids (objectName "id<number>").
    static constexpr int ProductNameId = 20599;
    static constexpr int NoticeId = 20600;
    static constexpr int InstalledLabelId = 20606;
    static constexpr int InstalledListId = 20601;
    static constexpr int ProductUpdatesId = 20538;
    static constexpr int WarningId = 20598;
    static constexpr int OkId = 1;

    explicit QNAboutDialog(QWidget* parent = nullptr);
    ~QNAboutDialog() override;

    // "UITitleSprig", a blank and the version "2.0".
    static QString ProductLine();

private:
    // Closes the dialog with OK; the page opens when control is back in the event loop.
    void OnProductUpdates();
    static void OpenProductUpdatePage();
};

#endif
