/*
 * Builds a label and a combo box for each entry of ImportConversionKeys::All() and later writes
 * the picked options back to the configuration. The page calls AddRows while it builds its layout
 * and Save when its OK runs. The two are tied only by position: box i in m_boxes belongs to entry
 * i of the key list, so both must walk that list in the same order.
 */
#include "settings/QNFormatConversionBoxes.h"

#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "imaging/ImportConversionKeys.h"
#include "model/definitions/EnumerationOption.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace {

constexpr const char* FormatField = "MetadataTechnicalFormat";

// The pointer travels as a plain integer, which QVariant compares by value, so findData matches an
// entry by the identity of its option object.
QVariant Data(EnumerationOption* option) { return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(option)); }

EnumerationOption* Option(const QVariant& data) { return reinterpret_cast<EnumerationOption*>(data.value<quintptr>()); }

std::string Stored(const char* key)
{
    try {
        return XercesConfigurationFile::Instance().GetString(key);
    } catch (const QNException&) {
        return "Not set"; // a profile from before these formats
    }
}

} // namespace

int QNFormatConversionBoxes::AddRows(QWidget* page, QGridLayout* layout, int row, const std::function<void()>& changed)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    EnumerationOption* none = definitions.OptionByValue(FormatField, "Not set");
    EnumerationOption* png = definitions.OptionByValue(FormatField, "image/png");
    EnumerationOption* jpeg = definitions.OptionByValue(FormatField, "image/jpeg");
    int n = 0;
    for (const ImportConversionKeys::Entry& e : ImportConversionKeys::All()) {
        auto* label = new QLabel(LabelText(labels.GetLabel(e.labelKey)), page);
        // For n = 2 the label gets 20344 and the box 20345.
        ControlId::Set(label, FirstLabelId + 2 * n);
        auto* box = new QComboBox(page);
        ControlId::Set(box, FirstLabelId + 2 * n + 1);
        box->addItem(LabelText(labels.GetLabel("UISettingsNoConversion")), Data(none));
        if (png)
            box->addItem(LabelText(png->GetLabelText()), Data(png));
        if (jpeg)
            box->addItem(LabelText(jpeg->GetLabelText()), Data(jpeg));
        // An option that none of the entries carries gives -1, which becomes entry 0, "No
        // conversion".
        const int index = box->findData(Data(definitions.OptionByValue(FormatField, Stored(e.key))));
        box->setCurrentIndex(index >= 0 ? index : 0);
        // The callback is captured by value because the parameter is only a reference and the slot
        // runs long after AddRows has returned.
        QObject::connect(box, QOverload<int>::of(&QComboBox::activated), page, [changed](int) {
            if (changed)
                changed();
        });
        layout->addWidget(label, row++, 1, 1, 2);
        layout->addWidget(box, row++, 2);
        m_boxes.push_back(box);
        ++n;
    }
    return row;
}

void QNFormatConversionBoxes::Save() const
{
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    const std::vector<ImportConversionKeys::Entry>& entries = ImportConversionKeys::All();
    // A box whose entry holds a null option is skipped, so its key keeps the stored value.
    for (std::size_t i = 0; i < m_boxes.size() && i < entries.size(); ++i)
        if (EnumerationOption* option = Option(m_boxes[i]->currentData()))
            configuration.SetString(entries[i].key, option->GetXMLValue());
}
