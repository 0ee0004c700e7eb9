/*
 * Builds the page that assigns a format option to each kind of import and writes the choices back.
 * The boxes carry EnumerationOption pointers as item data: OnInitDialog fills them and selects the
 * stored values, a pick marks the page modified, and OnOK turns the pointers back into XML values.
 * The BMP choice is also cached in m_fileConversion, which TakeFileConversion must refresh after
 * each change of that box, because the file Options button and OnOK read the cache and not the
 * box. Quality and compression take another path: RunOptions writes them as soon as their dialog
 * is accepted.
 */
#include "settings/QNFormatSettingsPage.h"

#include "controls/QNTabOrder.h"

#include "model/definitions/EnumerationOption.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "settings/QNCompressionQualityDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <vector>

namespace {

constexpr const char* FormatField = "MetadataTechnicalFormat";

// Holds the one runner shared by all instances of the page. It starts empty, and while it is empty
// RunOptions uses RunDialog.
QNFormatSettingsPage::OptionsRunner& Runner()
{
    static QNFormatSettingsPage::OptionsRunner runner;
    return runner;
}

// The caller's values are overwritten only after Accepted, so a cancelled dialog leaves them as
// they were.
bool RunDialog(QWidget* parent, int& quality, int& compression, bool compressionAdjustable,
               bool qualityAdjustable)
{
    QNCompressionQualityDialog dialog(quality, compression, compressionAdjustable, qualityAdjustable, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    quality = dialog.Quality();
    compression = dialog.Compression();
    return true;
}

// Stored as an integer so that findData can compare entries by value, which here means by the
// address of the option.
QVariant Data(EnumerationOption* option) { return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(option)); }

void Add(QComboBox* box, const QString& text, EnumerationOption* option) { box->addItem(text, Data(option)); }

// Selects the entry carrying the option of the stored XML value, or else the first entry.
void SelectStored(QComboBox* box, const char* key)
{
    EnumerationOption* option = XercesDataElementManager::Instance().OptionByValue(
        FormatField, XercesConfigurationFile::Instance().GetString(key));
    // Example: the TIFF box offers only "No conversion" and PNG, so a stored "image/jpeg" is not
    // found, index is -1 and entry 0 is selected.
    const int index = box->findData(Data(option));
    box->setCurrentIndex(index >= 0 ? index : 0);
}

QLabel* NewLabel(const QString& text, int id, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    ControlId::Set(label, id);
    return label;
}

QPushButton* NewButton(const QString& text, int id, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    ControlId::Set(button, id);
    // Push buttons inside a QDialog are auto-default; without this, Enter could press an Options
    // button instead of the dialog's default button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

QNFormatSettingsPage::OptionsRunner QNFormatSettingsPage::SetOptionsRunner(OptionsRunner runner)
{
    // A moved-from std::function has an unspecified state, so the assignment that follows must not
    // be dropped. The caller gets the old runner and can put it back later.
    OptionsRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

QNFormatSettingsPage::QNFormatSettingsPage()
    : QNPropertyPage(LabelText(XercesLabelFile::Instance().GetLabel("UISettingsFormatCaption")))
{
}

QNFormatSettingsPage::~QNFormatSettingsPage() = default;

// Reverses Data(). A box without a current entry yields an invalid QVariant, which converts to 0
// and so to a null pointer; callers have to test for it.
EnumerationOption* QNFormatSettingsPage::Option(const QVariant& data)
{
    return reinterpret_cast<EnumerationOption*>(data.value<quintptr>());
}

void QNFormatSettingsPage::OnInitDialog()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    auto* layout = new QGridLayout(this);
    // The narrow columns 0 and 1 act as indents: section headings start in column 0, captions in
    // column 1 and the boxes in column 2, which takes the spare width.
    layout->setColumnMinimumWidth(0, 8);
    layout->setColumnMinimumWidth(1, 12);
    layout->setColumnStretch(2, 1);

    m_bmp = new QComboBox(this);
    m_tiff = new QComboBox(this);
    m_scanner = new QComboBox(this);
    ControlId::Set(m_bmp, BmpBoxId);
    ControlId::Set(m_tiff, TiffBoxId);
    ControlId::Set(m_scanner, ScannerBoxId);
    m_fileOptions = NewButton(LabelText(labels.GetLabel("UISettingsConfigureFormat")), FileOptionsId, this);
    m_scannerOptions = NewButton(LabelText(labels.GetLabel("UISettingsConfigureFormat")), ScannerOptionsId, this);

    int row = 0;
    layout->addWidget(NewLabel(LabelText(labels.GetLabel("UISettingsAcquiredFromFile")), FileLabelId, this), row++, 0, 1, 3);
    layout->addWidget(NewLabel(LabelText(labels.GetLabel("UISettingsBMPWMFConversion")), BmpLabelId, this), row++, 1, 1, 2);
    layout->addWidget(m_bmp, row++, 2);
    layout->addWidget(m_fileOptions, row++, 2, Qt::AlignRight);
    layout->addWidget(NewLabel(LabelText(labels.GetLabel("UISettingsTIFFConversion")), TiffLabelId, this), row++, 1, 1, 2);
    layout->addWidget(m_tiff, row++, 2);
    // Takes two grid rows per format and returns the next free one, so everything below moves down
    // by itself when the list of formats grows.
    row = m_newFormats.AddRows(this, layout, row, [this] { SetModified(); });
    layout->addWidget(NewLabel(LabelText(labels.GetLabel("UISettingsJPGPNGConversion")), JpgPngLabelId, this), row++, 1, 1, 2);
    layout->addWidget(NewLabel(LabelText(labels.GetLabel("UISettingsNoConversion")), NoConversionLabelId, this), row++, 2);
    layout->setRowMinimumHeight(row++, 12);
    layout->addWidget(NewLabel(LabelText(labels.GetLabel("UISettingsAcquiredFromScanner")), ScannerLabelId, this), row++, 0, 1, 3);
    layout->addWidget(NewLabel(LabelText(labels.GetLabel("UISettingsScannerConversion")), ScannerConversionLabelId, this), row++, 1, 1, 2);
    layout->addWidget(m_scanner, row++, 2);
    layout->addWidget(m_scannerOptions, row++, 2, Qt::AlignRight);
    layout->setRowMinimumHeight(row++, 12);
    m_descriptions = new QCheckBox(LabelText(labels.GetLabel("UISettingsImportFileMetadata")), this);
    ControlId::Set(m_descriptions, DescriptionsBoxId);
    layout->addWidget(m_descriptions, row++, 0, 1, 3);
    // Here row is the empty row after the last control; giving it the stretch keeps the controls
    // together at the top.
    layout->setRowStretch(row, 1);
    // Tab goes down the page as the controls are placed.
    std::vector<QWidget*> order = {m_bmp, m_fileOptions, m_tiff};
    for (QComboBox* box : m_newFormats.Boxes())
        order.push_back(box);
    order.insert(order.end(), {m_scanner, m_scannerOptions, m_descriptions});
    QNTabOrder::Chain(order);

    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    EnumerationOption* png = definitions.OptionByValue(FormatField, "image/png");
    EnumerationOption* jpeg = definitions.OptionByValue(FormatField, "image/jpeg");
    EnumerationOption* none = definitions.OptionByValue(FormatField, "Not set");
    const QString noConversion = LabelText(labels.GetLabel("UISettingsNoConversion"));
    Add(m_bmp, noConversion, none);
    Add(m_bmp, LabelText(png->GetLabelText()), png);
    Add(m_bmp, LabelText(jpeg->GetLabelText()), jpeg);
    Add(m_tiff, noConversion, none);
    Add(m_tiff, LabelText(png->GetLabelText()), png);
    // This box has no "No conversion" entry, so a stored "Not set" falls back to its first entry,
    // PNG.
    Add(m_scanner, LabelText(png->GetLabelText()), png);
    Add(m_scanner, LabelText(jpeg->GetLabelText()), jpeg);

    // The entries must be in place before this, since the stored option is searched among them.
    SelectStored(m_bmp, "ConvertBMP");
    SelectStored(m_tiff, "ConvertTIFF");
    SelectStored(m_scanner, "ConvertScanner");

    // The activated signal comes from user picks only, so selecting an entry in code does not mark
    // the page modified.
    connect(m_bmp, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnBmpConversionChanged(); });
    for (QComboBox* box : {m_tiff, m_scanner})
        connect(box, QOverload<int>::of(&QComboBox::activated), this, [this](int) { SetModified(); });
    bool descriptions = true; // a profile older than the setting takes them
    try {
        descriptions = XercesConfigurationFile::Instance().GetBool("ImportFileMetadata");
    } catch (const QNException&) {
    }
    // Set before the connection below, because toggled also fires when code changes the state and
    // would mark the page modified on opening.
    m_descriptions->setChecked(descriptions);
    connect(m_descriptions, &QCheckBox::toggled, this, [this](bool) { SetModified(); });
    connect(m_fileOptions, &QPushButton::clicked, this, [this] { OnFileOptions(); });
    connect(m_scannerOptions, &QPushButton::clicked, this, [this] { OnScannerOptions(); });

    // The stored choice shown is no change: Apply stays as it was.
    TakeFileConversion();
}

void QNFormatSettingsPage::TakeFileConversion()
{
    m_fileConversion = Option(m_bmp->currentData());
    // Both a null option and one with DBCode 0 or less disable the button.
    m_fileOptions->setEnabled(m_fileConversion && m_fileConversion->GetDBCode() > 0);
}

void QNFormatSettingsPage::OnBmpConversionChanged()
{
    TakeFileConversion();
    SetModified();
}

// Reads both values, lets the runner or the real dialog change the local copies, and stores them
// only on acceptance. The keys tell the file settings from the scanner settings; the option
// decides only which values may be adjusted.
void QNFormatSettingsPage::RunOptions(EnumerationOption* option, const char* qualityKey,
                                      const char* compressionKey)
{
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    int quality = configuration.GetInt(qualityKey);
    int compression = configuration.GetInt(compressionKey);
    // Without an option both flags are false: the dialog still opens, but is told that neither
    // value is adjustable.
    const bool canCompress = option && option->GetCanCompress();
    const bool canSetQuality = option && option->GetCanSetQuality();
    const OptionsRunner& runner = Runner();
    const bool ok = runner ? runner(this, quality, compression, canCompress, canSetQuality)
                           : RunDialog(this, quality, compression, canCompress, canSetQuality);
    if (!ok)
        return;
    configuration.SetInt(qualityKey, quality);
    configuration.SetInt(compressionKey, compression);
    SetModified();
}

void QNFormatSettingsPage::OnFileOptions()
{
    // The method is public and can be called without a click, so it checks the button's state
    // itself. A null button means that OnInitDialog has not run.
    if (!m_fileOptions || !m_fileOptions->isEnabled())
        return;
    RunOptions(m_fileConversion, "ImportFileQuality", "ImportFileCompression");
}

void QNFormatSettingsPage::OnScannerOptions()
{
    if (!m_scanner)
        return;
    // Takes the entry shown now, so a scanner format picked but not yet applied already decides
    // what the dialog lets the user adjust.
    RunOptions(Option(m_scanner->currentData()), "ImportScannerQuality", "ImportScannerCompression");
}

void QNFormatSettingsPage::OnOK()
{
    // Without the controls there are no choices to read, so a page that was not built writes
    // nothing.
    if (!m_bmp)
        return;
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    // A null option leaves its key untouched here and in the two checks below.
    if (m_fileConversion)
        configuration.SetString("ConvertBMP", m_fileConversion->GetXMLValue());
    if (EnumerationOption* tiff = Option(m_tiff->currentData()))
        configuration.SetString("ConvertTIFF", tiff->GetXMLValue());
    if (EnumerationOption* scanner = Option(m_scanner->currentData()))
        configuration.SetString("ConvertScanner", scanner->GetXMLValue());
    if (m_descriptions)
        configuration.SetBool("ImportFileMetadata", m_descriptions->isChecked());
    m_newFormats.Save();
}
