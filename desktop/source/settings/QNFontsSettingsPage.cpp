/*
 * Lets the user pick two font faces from the list of families and stores their names. Families
 * supplies the sorted names for both boxes, SelectByPrefix turns a stored name into a selection,
 * and WriteFace turns the selection back into a stored name. OnOK notes in m_fontsWritten whether
 * a face changed, and OnDestroy uses that note to recreate the fonts and call the hook once, when
 * the page goes away.
 */
#include "settings/QNFontsSettingsPage.h"

#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "settings/QNSettingsSheet.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QNFontsSettingsPage::FamilySource& Source()
{
    static QNFontsSettingsPage::FamilySource source;
    return source;
}

// The first entry that begins with the face (ignoring case), or none; an empty face matches
// nothing, so that it never picks an arbitrary family.
void SelectByPrefix(QComboBox* box, const QString& face)
{
    const int index = face.isEmpty() ? -1 : box->findText(face, Qt::MatchStartsWith);
    box->setCurrentIndex(index);
}

// Writes the chosen face's full name; false when the box shows the face the stored value
// selected already, so that OK with nothing changed rebuilds no window.
bool WriteFace(QComboBox* box, const char* key)
{
    if (box->currentIndex() < 0)
        return false;
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    const QString stored = QString::fromStdString(configuration.GetString(key));
    // Repeats the lookup of SelectByPrefix. If "Courier" is stored and its first match is "Courier
    // New", leaving that entry selected writes the full name below but returns false, since the
    // visible choice is the same. An empty name is tested apart because an empty prefix would
    // match the first entry.
    const bool same = !stored.isEmpty() && box->findText(stored, Qt::MatchStartsWith) == box->currentIndex();
    if (stored != box->currentText())
        configuration.SetString(key, box->currentText().toStdString());
    return !same;
}

} // namespace

QNFontsSettingsPage::FamilySource QNFontsSettingsPage::SetFamilySource(FamilySource source)
{
    // The former source goes back to the caller, who can set it again later. With an empty source
    // Families asks QFontDatabase.
    FamilySource previous = std::move(Source());
    Source() = std::move(source);
    return previous;
}

QStringList QNFontsSettingsPage::Families()
{
    QStringList families = Source() ? Source()() : QFontDatabase::families();
    // The boxes are sorted lists.
    std::stable_sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
        // Names that differ only in case count as equal and keep the source's order. The sorting
        // also decides what SelectByPrefix finds, as it takes the first match.
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return families;
}

QNFontsSettingsPage::QNFontsSettingsPage()
    : QNPropertyPage(LabelText(XercesLabelFile::Instance().GetLabel("UISettingsFonts")))
{
}

QNFontsSettingsPage::~QNFontsSettingsPage() = default;

void QNFontsSettingsPage::OnInitDialog()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    auto* layout = new QVBoxLayout(this);

    auto* defaultLabel = new QLabel(LabelText(labels.GetLabel("UISettingsFontsDefault")), this);
    ControlId::Set(defaultLabel, DefaultLabelId);
    m_defaultFont = new QComboBox(this);
    ControlId::Set(m_defaultFont, DefaultFontId);
    auto* captionLabel = new QLabel(LabelText(labels.GetLabel("UISettingsFontsCaption")), this);
    ControlId::Set(captionLabel, CaptionLabelId);
    m_captionFont = new QComboBox(this);
    ControlId::Set(m_captionFont, CaptionFontId);
    auto* restore = new QPushButton(LabelText(labels.GetLabel("UISettingsFontsRestore")), this);
    ControlId::Set(restore, RestoreId);
    // Push buttons in a dialog are auto-default otherwise, and Enter could then trigger the
    // restore.
    restore->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, 18);
    grid->addWidget(defaultLabel, 0, 0, 1, 2);
    grid->addWidget(m_defaultFont, 1, 1);
    grid->addWidget(captionLabel, 2, 0, 1, 2);
    grid->addWidget(m_captionFont, 3, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(restore);
    layout->addLayout(row);
    layout->addStretch(1);

    const QStringList families = Families();
    // Filling an empty box selects its first entry, so SelectByPrefix has to come afterwards; it
    // clears the selection when no family matches.
    m_defaultFont->addItems(families);
    m_captionFont->addItems(families);
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    SelectByPrefix(m_defaultFont, QString::fromStdString(configuration.GetString("DefaultFont")));
    SelectByPrefix(m_captionFont, QString::fromStdString(configuration.GetString("CaptionFont")));

    connect(restore, &QPushButton::clicked, this, [this] { OnRestoreDefaults(); });
    // Connected after the first selection, so that only the user's choices mark the page.
    for (QComboBox* box : {m_defaultFont, m_captionFont})
        connect(box, QOverload<int>::of(&QComboBox::activated), this, [this](int) { SetModified(); });
}

void QNFontsSettingsPage::OnRestoreDefaults()
{
    if (!m_defaultFont)
        return;
    // Only the boxes change here, and OnOK does the storing. If no family begins with
    // DefaultFaceName, both boxes go blank.
    SelectByPrefix(m_defaultFont, QString::fromLatin1(DefaultFaceName));
    SelectByPrefix(m_captionFont, QString::fromLatin1(DefaultFaceName));
}

void QNFontsSettingsPage::OnOK()
{
    if (!m_defaultFont)
        return;
    // A box without a selection keeps its stored face.
    const bool defaultChanged = WriteFace(m_defaultFont, "DefaultFont");
    const bool captionChanged = WriteFace(m_captionFont, "CaptionFont");
    // Both results are already in variables, so a change in the first box cannot skip the second
    // write. The flag is only ever raised here: a later OnOK that changes nothing does not lose an
    // earlier change.
    m_fontsWritten = m_fontsWritten || defaultChanged || captionChanged;
}

void QNFontsSettingsPage::OnDestroy()
{
    if (!m_fontsWritten)
        return;
    // The fonts are recreated before the hook runs, so that a hook reading them does not get the
    // old ones. Without an installed QNAppFonts the hook is still called.
    if (QNAppFonts* fonts = QNAppFonts::Installed())
        fonts->Recreate();
    const QNSettingsSheet::Hooks& hooks = QNSettingsSheet::GetHooks();
    if (hooks.reapplyFonts)
        hooks.reapplyFonts();
}
