#ifndef QN_UI_QNFONTSSETTINGSPAGE_H
#define QN_UI_QNFONTSSETTINGSPAGE_H

#include "controls/QNPropertyPage.h"

#include <QStringList>

#include <functional>

class QComboBox;

// Sixth page of the settings sheet: the face names of the default font and the caption font
// (configuration "DefaultFont", "CaptionFont"), chosen among the font families installed. Each
// box selects the first family that begins with the stored face (ignoring case); a face that is
// not installed leaves its box without a selection, and OK then keeps that stored face. With no
// families at all both boxes stay empty and nothing is written. When the sheet closes after the
// page's OK ran (also Apply then Cancel), the application fonts are re-created and the main
// window re-applies them (QNSettingsSheet::Hooks::reapplyFonts).
class QNFontsSettingsPage : public QNPropertyPage {
    Q_OBJECT

public:
    static constexpr int DefaultLabelId = 20572;
    static constexpr int DefaultFontId = 20569;
    static constexpr int CaptionLabelId = 20573;
    static constexpr int CaptionFontId = 20570;
    static constexpr int RestoreId = 20538;
    // The face that Restore Defaults selects in both boxes: the shipped profile's face.
    static constexpr const char* DefaultFaceName = "DejaVu Sans";

    // Where the family names come from (tests); an empty source means the installed families.
    using FamilySource = std::function<QStringList()>;
    static FamilySource SetFamilySource(FamilySource source);

    QNFontsSettingsPage();
    ~QNFontsSettingsPage() override;

    void OnOK() override;
    void OnDestroy() override;
    void OnRestoreDefaults();

    // True once OK or Apply wrote the faces.
    bool FontsWritten() const { return m_fontsWritten; }

protected:
    void OnInitDialog() override;

private:
    static QStringList Families();

    QComboBox* m_defaultFont = nullptr;
    QComboBox* m_captionFont = nullptr;
    bool m_fontsWritten = false;
};

#endif
