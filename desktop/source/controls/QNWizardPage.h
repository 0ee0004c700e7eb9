#ifndef QN_UI_QNWIZARDPAGE_H
#define QN_UI_QNWIZARDPAGE_H

#include <QString>
#include <QWizard>
#include <QWizardPage>

#include <string>

// The common base of the pages of the export and first-run wizards: every page shows its
// wizard's title (from the UI label file; a missing key shows the key itself) and knows the
// wizard that owns it, through which it reads and writes the wizard's settings.
//
//     class QNMyPage : public QNWizardPage {
//     public:
//         QNMyPage() : QNWizardPage(710, "UIDialogFirstRunTitle") {}
//         void initializePage() override { auto* w = GetSheet<QNFirstRunWizard>(); ... }
//     };
//     page->SetSheet(wizard);   // before the wizard is shown
//
// The template id becomes the page's control id (objectName "id<number>"). The title is read
// once, at construction, so the label file must be loaded by then; it never changes.
class QNWizardPage : public QWizardPage {
    Q_OBJECT

public:
    QNWizardPage(int templateId, const std::string& titleKey, QWidget* parent = nullptr);
    ~QNWizardPage() override;

    int GetTemplateId() const { return m_templateId; }
    const QString& GetPageTitle() const { return m_title; }

    // The owning wizard (not owned); null until set.
    void SetSheet(QWizard* sheet) { m_sheet = sheet; }
    QWizard* GetSheet() const { return m_sheet; }
    // The owning wizard as its own class, or null when unset or of another class.
    template <class T>
    T* GetSheet() const
    {
        return qobject_cast<T*>(m_sheet);
    }

private:
    int m_templateId;
    QString m_title;
    QWizard* m_sheet = nullptr;
};

#endif
