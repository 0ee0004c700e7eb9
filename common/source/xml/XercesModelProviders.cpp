// The XML stores register themselves as the providers of the data-element definitions, the
// label texts and the settings that the records and definitions below them read. The build
// keeps this file in every program that links the stores (the linker is told to need
// qn_xml_model_providers), so that the registration runs before main.

#include "model/definitions/DataElementManager.h"
#include "model/definitions/LabelProvider.h"
#include "model/definitions/SettingProvider.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"

namespace {

struct Registration {
    Registration()
    {
        QN::DataElementManager::SetProvider(
            []() -> QN::DataElementManager& { return QN::XercesDataElementManager::Instance(); });
        QN::LabelProvider::SetProvider(
            [](const std::string& key) { return QN::XercesLabelFile::Instance().GetLabel(key); });
        QN::SettingProvider::SetProvider([](const std::string& key) {
            return QN::XercesConfigurationFile::Instance().GetString(key);
        });
    }
};

const Registration registration;

} // namespace

extern "C" {
extern const int qn_xml_model_providers;
const int qn_xml_model_providers = 1;
}
