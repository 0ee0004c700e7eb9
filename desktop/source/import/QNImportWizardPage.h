#ifndef QN_UI_QNIMPORTWIZARDPAGE_H
#define QN_UI_QNIMPORTWIZARDPAGE_H

#include <QString>
#include <QWizardPage>

class QNImportWizard;

// The base of the import wizard's two pages: the wizard's title as the page's caption, and
// the wizard the page works for (set once the wizard has built its pages).
class QNImportWizardPage : public QWizardPage {
    Q_OBJECT

public:
    explicit QNImportWizardPage(QWidget* parent = nullptr);

    void SetSheet(QNImportWizard* sheet) { m_sheet = sheet; }
    QNImportWizard* GetSheet() const { return m_sheet; }
    const QString& GetPageTitle() const { return m_title; }

protected:
    QString m_title;
    QNImportWizard* m_sheet = nullptr;
};

#endif
