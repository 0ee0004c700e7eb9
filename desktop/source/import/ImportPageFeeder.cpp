/*
 * Turns scanned pages held in memory into import items, one per call to Next, until it returns
 * null. Each item carries the page pointer, its number and the format code and quality factor that
 * ImportPreparation::PreparePage later passes to the image writer. The pages are only borrowed, so
 * they must live until their items are prepared. The settings are copied, but lastName is a
 * reference and its string must outlive the feeder.
 */
#include "import/ImportPageFeeder.h"

#include "text/LabelFormatter.h"
#include "text/TextConversion.h"
#include "model/definitions/EnumerationOption.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "imaging/FileFormatCodes.h"
#include "imaging/RasterImage.h"
#include "import/ImportItem.h"
#include "import/QNImportEngine.h"
#include "import/QNNameDialog.h"

namespace {

constexpr const char* FormatField = "MetadataTechnicalFormat";

QString Label(const char* key)
{
    return LabelText(XercesLabelFile::Instance().GetLabel(key));
}

} // namespace

ImportPageFeeder::ImportPageFeeder(std::vector<const RasterImage*> pages, int firstIndex,
                                   const ImportSettings& settings, bool enterFileNames, QString& lastName,
                                   QWidget* owner)
    : m_pages(std::move(pages)), m_firstIndex(firstIndex), m_settings(settings),
      m_enterFileNames(enterFileNames), m_lastName(lastName), m_owner(owner)
{
}

QString ImportPageFeeder::PageName(int index)
{
    return LabelFormatter::Format(Label("UIDialogImportPageName"), {QString::number(index + 1)});
}

std::unique_ptr<ImportItem> ImportPageFeeder::Next()
{
    if (m_next >= m_pages.size())
        return nullptr;
    const RasterImage* page = m_pages[m_next];
    // With a first index of 3, the second page gets index 4 and is shown as number 5.
    const int index = m_firstIndex + static_cast<int>(m_next);
    ++m_next;

    auto item = std::make_unique<ImportItem>();
    item->kind = ImportItem::Kind::Page;
    item->placement = ImportItem::Placement::SavePage;
    item->shown = PageName(index);
    item->listed = item->shown;
    item->page = page;
    item->pageIndex = index;
    // A Note skips PreparePage, which dereferences the page unchecked. The position has already
    // advanced, so the next call goes on with the following page.
    if (!page || !page->IsAllocated()) {
        item->kind = ImportItem::Kind::Note;
        item->failure = QStringLiteral("the page holds no picture");
        return item;
    }
    if (m_enterFileNames) {
        const QString prompt =
            LabelFormatter::Format(Label("UIDialogSelectFileNameLabel"), {QString::number(index + 1)});
        QString name;
        // A false return does not skip the page: its item goes on without an entered name, and the
        // name offered next stays the same.
        if (QNNameDialog::Ask(m_owner, Label("UIDialogSelectFileName"), prompt, m_lastName, name)) {
            m_lastName = name;
            item->hasEnteredName = true;
            item->enteredName = ToUtf8String(name);
        }
    }
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    // The list may be null; the first option with the extension "jpg" wins.
    if (const std::vector<EnumerationOption*>* options = elements.OptionsOfFieldKey(FormatField))
        for (EnumerationOption* option : *options)
            if (option->GetExtension() == "jpg") {
                item->detected = option;
                break;
            }
    item->format = item->detected;
    const std::string& convert = m_settings.convertScanner;
    if (convert == "image/jpeg" || convert == "image/png") {
        if (EnumerationOption* target = elements.OptionByValue(FormatField, convert))
            item->format = target;
        item->formatCode = convert == "image/jpeg" ? FileFormatCodes::Jpeg : FileFormatCodes::Png;
    }
    // Tests the item's code, not the setting, so an item that kept its initial code gets the
    // factor matching that code.
    if (item->formatCode == FileFormatCodes::Jpeg)
        item->qualityFactor = QNImportEngine::JpegQualityFactor(m_settings.scannerQuality);
    else if (item->formatCode == FileFormatCodes::Png)
        item->qualityFactor = QNImportEngine::PngQualityFactor(m_settings.scannerCompression);
    // The null test must come first, since no option may have been found.
    item->writeOnly = !item->format || item->format->GetDBCode() == 0;
    return item;
}
