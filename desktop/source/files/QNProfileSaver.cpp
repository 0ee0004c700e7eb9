/*
 * Runs up to three saves one after another, each inside a wrapper that turns an exception into a
 * debug line, a message box and the result false. The results are joined so that a failed save
 * neither stops the next one nor gets lost. The texts of the box come from the label file, with
 * English ones in reserve for when the lookup throws.
 */
#include "files/QNProfileSaver.h"

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "xml/QNXmlSaveException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesUserFile.h"
#include "text/LabelFormatter.h"
#include "system/QNPrompt.h"

#include <QString>

#include <exception>
#include <functional>
#include <string>

namespace {

QString LabelOr(const char* key, const char* fallback)
{
    try {
        return LabelText(XercesLabelFile::Instance().GetLabel(key));
    } catch (const QNException&) {
        return QString::fromLatin1(fallback);
    }
}

void ReportFailure(QWidget* parent, const std::string& file, const std::string& reason)
{
    QString text = LabelOr("UIDialogSettingsNotSaved", "The settings could not be saved.");
    text += QStringLiteral("\n\n") + QString::fromStdString(file);
    if (!reason.empty())
        text += QStringLiteral("\n") + QString::fromStdString(reason);
    QNPrompt::Error(parent, text, LabelOr("UIDialogSettingsNotSavedCaption", "Settings not saved"));
}

// QNXmlSaveException has its own branch because it names the file and the reason itself; the other
// two can only name what was being saved.
bool Guarded(QWidget* parent, const char* what, const std::function<void()>& save)
{
    try {
        save();
        return true;
    } catch (const QNXmlSaveException& e) {
        QN::DebugOutput(std::string("Saving ") + what + " failed: " + e.GetDetail());
        ReportFailure(parent, e.GetFile(), e.GetReason());
    } catch (const QNException& e) {
        QN::DebugOutput(std::string("Saving ") + what + " failed: " + e.GetMessage());
        const std::string detail = e.GetDetail();
        ReportFailure(parent, what, detail.empty() ? e.GetMessage() : detail);
    } catch (const std::exception& e) {
        QN::DebugOutput(std::string("Saving ") + what + " failed: " + e.what());
        ReportFailure(parent, what, e.what());
    }
    return false;
}

} // namespace

bool QNProfileSaver::Save(QWidget* parent, bool dataElements)
{
    bool ok = Guarded(parent, "the configuration", [] { XercesConfigurationFile::Instance().Save(); });
    // The call stands left of "&& ok" so that it runs even after a failure; the other way round, a
    // false ok would skip this save.
    ok = Guarded(parent, "the user file", [] { XercesUserFile::Instance().Save(); }) && ok;
    if (dataElements) {
        ok = Guarded(parent, "the data elements", [] {
                 XercesDataElementManager& manager = XercesDataElementManager::Instance();
                 // Unchanged data elements are not written, and that counts as success.
                 if (manager.IsModified())
                     manager.Save();
             }) && ok;
    }
    return ok;
}
