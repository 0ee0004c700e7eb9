#ifndef QN_UI_QNSETTINGSSHEET_H
#define QN_UI_QNSETTINGSSHEET_H

#include "controls/QNPropertySheet.h"

#include <functional>

class QNAddressBookSettingsPage;
class QNAdvancedSettingsPage;
class QNFieldsSettingsPage;
class QNFontsSettingsPage;
class QNFormatSettingsPage;
class QNGroupsSettingsPage;
class QNLanguagesSettingsPage;
class QNSlideshowSettingsPage;

// The program's settings: seven pages (data fields, groups, slideshow, languages, file format,
// fonts, advanced) in one modal sheet, captioned "UIDialogSettingsCaption". Before it shows,
// the sheet settles unsaved metadata edits (the panels' save question). Pages write into the
// stores in memory; OK and Apply then write the stores to their files (QNProfileSaver), so that
// a run killed later keeps them.
//
// The Settings command runs it with RunModal(frame), which also refreshes every panel after the
// sheet closed, whatever its result.
class QNSettingsSheet : public QNPropertySheet {
    Q_OBJECT

public:
    // Windows that other parts of the program build and the pages must tell about changes.
    // Each hook is optional; an empty one is skipped.
    struct Hooks {
        // The data fields page changed Active flags: rebuild the metadata tree (when it exists).
        std::function<void()> rebuildMetadataTree;
        // The data fields page changed Active flags: refresh the catalogue view's template
        // window (the main window's RefreshTemplateWindow).
        std::function<void()> refreshTemplateWindow;
        // The fonts page re-created the application fonts: the main window re-applies them.
        std::function<void()> reapplyFonts;
    };
    static Hooks& GetHooks();

    explicit QNSettingsSheet(QWidget* parent = nullptr);
    ~QNSettingsSheet() override;

    // Runs the sheet modally over parent, then RefreshAllPanels(). Returns the dialog result
    // (QDialog::Accepted after OK). Never throws: failures are shown in a box.
    static int RunModal(QWidget* parent);

    QNFieldsSettingsPage* FieldsPage() const { return m_fields; }
    QNGroupsSettingsPage* GroupsPage() const { return m_groups; }
    QNSlideshowSettingsPage* SlideshowPage() const { return m_slideshow; }
    QNLanguagesSettingsPage* LanguagesPage() const { return m_languages; }
    QNFormatSettingsPage* FormatPage() const { return m_format; }
    QNFontsSettingsPage* FontsPage() const { return m_fonts; }
    QNAdvancedSettingsPage* AdvancedPage() const { return m_advanced; }
    QNAddressBookSettingsPage* AddressesPage() const { return m_addresses; }

protected:
    void OnInitDialog() override;
    bool ApplyPages() override;

private:
    QNFieldsSettingsPage* m_fields = nullptr;
    QNGroupsSettingsPage* m_groups = nullptr;
    QNSlideshowSettingsPage* m_slideshow = nullptr;
    QNLanguagesSettingsPage* m_languages = nullptr;
    QNFormatSettingsPage* m_format = nullptr;
    QNFontsSettingsPage* m_fonts = nullptr;
    QNAdvancedSettingsPage* m_advanced = nullptr;
    QNAddressBookSettingsPage* m_addresses = nullptr;
};

#endif
