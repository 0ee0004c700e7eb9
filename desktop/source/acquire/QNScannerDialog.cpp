/*
 * Lets the user choose a scanner and its settings in a modal dialog. Selecting a scanner opens it
 * briefly through SaneAccess, reads its options, closes it again and fills the four boxes from
 * what was read. The dialog works on its own copy of the settings: accept() writes the boxes into
 * that copy, and Choose hands it to the caller on OK. A box without entries stays hidden and
 * contributes nothing, so emptiness is how the filling step tells the taking step that an option
 * is not offered.
 */
#include "acquire/QNScannerDialog.h"

#include "acquire/SaneAccess.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString Label(const std::string& text) { return QString::fromStdString(text); }

// Turns a control id into a Qt object name: 20701 gives "id20701", under which the source box can
// be found.
QString IdName(int id) { return QStringLiteral("id%1").arg(id); }

// Resolutions offered for a device that gives a range rather than a list.
std::vector<std::string> RangeChoices(const QNScannerOption& option)
{
    // Keeps the common values that lie within the range, both ends included: 75 to 600 gives 75,
    // 100, 150, 200, 300, 400 and 600. An option without a range has 0 for both ends and gets no
    // choices.
    std::vector<std::string> choices;
    for (int dpi : {50, 75, 100, 150, 200, 300, 400, 600, 1200, 2400})
        if (dpi >= option.minimum && dpi <= option.maximum)
            choices.push_back(std::to_string(dpi));
    return choices;
}

} // namespace

QNScannerDialog::QNScannerDialog(QWidget* parent, const std::vector<QNScannerDevice>& devices,
                                 const QNScanSettings& settings, SaneAccess& sane)
    : QDialog(parent), m_devices(devices), m_settings(settings), m_sane(sane)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    setWindowTitle(Label(labels.GetLabel("UIDialogScannerTitle")));

    // The widgets get this dialog as parent, so Qt deletes them with it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Label(labels.GetLabel("UIDialogScannerDevices")), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(IdName(DeviceListId));
    for (const QNScannerDevice& device : m_devices)
        m_list->addItem(QString::fromStdString(device.DisplayText()));
    layout->addWidget(m_list);

    auto* form = new QFormLayout;
    // The box and label pointers come in by reference, because the lambda creates the widgets and
    // stores them in the members that FillCombo uses later.
    auto combo = [this, form](QComboBox*& box, QLabel*& label, int id, const std::string& text) {
        box = new QComboBox(this);
        box->setObjectName(IdName(id));
        label = new QLabel(Label(text), this);
        form->addRow(label, box);
    };
    combo(m_source, m_sourceLabel, SourceId, labels.GetLabel("UIDialogScannerSource"));
    combo(m_mode, m_modeLabel, ModeId, labels.GetLabel("UIDialogScannerMode"));
    combo(m_depth, m_depthLabel, DepthId, labels.GetLabel("UIDialogScannerDepth"));
    combo(m_resolution, m_resolutionLabel, ResolutionId, labels.GetLabel("UIDialogScannerResolution"));
    layout->addLayout(form);

    m_message = new QLabel(this);
    m_message->setObjectName(IdName(MessageId));
    m_message->setWordWrap(true);
    m_message->hide();
    layout->addWidget(m_message);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(Label(labels.GetLabel("UIDialogOK")), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(IdName(1));
    QPushButton* cancel = buttons->addButton(Label(labels.GetLabel("UIDialogCancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(IdName(2));
    connect(buttons, &QDialogButtonBox::accepted, this, &QNScannerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QNScannerDialog::reject);
    layout->addWidget(buttons);

    // The scanner of the present settings is preselected; when it is no longer listed, row 0 stays
    // the choice.
    int row = 0;
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        if (m_devices[i].name == m_settings.device)
            row = static_cast<int>(i);
    // Connected before the row is set, so that setCurrentRow itself triggers the first
    // DeviceChanged. With no scanners there is no row change to signal, hence the direct call
    // below.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int) { DeviceChanged(); });
    if (!m_devices.empty())
        m_list->setCurrentRow(row);
    else
        DeviceChanged();
}

// Shows one option of the scanner in its box, or hides box and label when the option is missing,
// inactive, not settable or without choices. The entry selected is the wanted text if there is
// one, else the device's present value.
void QNScannerDialog::FillCombo(QComboBox* combo, QLabel* label, const std::vector<QNScannerOption>& options,
                                const char* name, const std::string& wanted)
{
    combo->clear();
    const QNScannerOption* found = nullptr;
    for (const QNScannerOption& option : options)
        if (option.name == name && option.active && option.settable)
            found = &option;
    std::vector<std::string> choices;
    // An explicit list of the device goes before the values derived from its range.
    if (found)
        choices = !found->choices.empty() ? found->choices : RangeChoices(*found);
    // The present value must be selectable even if it is not among the choices. A range of 50 to
    // 1200 with the value 240 gives 240, 50, 75 and so on.
    if (found && !found->value.empty() &&
        std::find(choices.begin(), choices.end(), found->value) == choices.end())
        choices.insert(choices.begin(), found->value);
    for (const std::string& choice : choices)
        combo->addItem(QString::fromStdString(choice));
    const std::string select = !wanted.empty() ? wanted : (found ? found->value : std::string());
    // A text that is not offered gives -1, and the box then keeps its first entry.
    const int index = combo->findText(QString::fromStdString(select));
    if (index >= 0)
        combo->setCurrentIndex(index);
    combo->setVisible(!choices.empty());
    label->setVisible(!choices.empty());
}

// Reads the options of the newly selected scanner and refills the boxes. If the scanner cannot be
// opened or read, the options stay empty, so the boxes disappear and the message shows the reason.
void QNScannerDialog::DeviceChanged()
{
    const int row = m_list->currentRow();
    m_message->hide();
    std::vector<QNScannerOption> options;
    if (row >= 0 && row < static_cast<int>(m_devices.size())) {
        const std::string& device = m_devices[static_cast<std::size_t>(row)].name;
        // Saved values belong to the scanner they were chosen for; another scanner starts from its
        // own present values.
        const bool same = device == m_settings.device;
        try {
            m_sane.Open(device);
            options = m_sane.Options();
            m_sane.Close();
        } catch (const QNException& e) {
            m_message->setText(QString::fromStdString(e.GetMessage()));
            m_message->show();
        }
        FillCombo(m_source, m_sourceLabel, options, "source", same ? m_settings.Get("source") : "");
        FillCombo(m_mode, m_modeLabel, options, "mode", same ? m_settings.Get("mode") : "");
        FillCombo(m_depth, m_depthLabel, options, "depth", same ? m_settings.Get("depth") : "");
        FillCombo(m_resolution, m_resolutionLabel, options, "resolution", same ? m_settings.Get("resolution") : "");
    } else {
        for (auto* c : {m_source, m_mode, m_depth, m_resolution})
            c->clear();
        for (auto* w : {static_cast<QWidget*>(m_source), static_cast<QWidget*>(m_mode),
                        static_cast<QWidget*>(m_depth), static_cast<QWidget*>(m_resolution),
                        static_cast<QWidget*>(m_sourceLabel), static_cast<QWidget*>(m_modeLabel),
                        static_cast<QWidget*>(m_depthLabel), static_cast<QWidget*>(m_resolutionLabel)})
            w->hide();
    }
    m_ok->setEnabled(row >= 0);
}

void QNScannerDialog::TakeCombo(QComboBox* combo, const char* name)
{
    // An empty box means the option was not offered, so an entry already in the settings is left
    // as it is.
    if (combo->count() > 0)
        m_settings.Set(name, combo->currentText().toStdString());
}

// Without a valid row the dialog stays open. Otherwise the selection goes into the settings before
// the base class closes the dialog.
void QNScannerDialog::accept()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_devices.size()))
        return;
    const std::string device = m_devices[static_cast<std::size_t>(row)].name;
    // Options of the former scanner would make no sense on another one. For the same scanner,
    // options that have no box here are kept.
    if (device != m_settings.device)
        m_settings.options.clear();
    m_settings.device = device;
    // Source and mode first: they decide which depths and resolutions the device offers.
    TakeCombo(m_source, "source");
    TakeCombo(m_mode, "mode");
    TakeCombo(m_depth, "depth");
    TakeCombo(m_resolution, "resolution");
    QDialog::accept();
}

bool QNScannerDialog::Choose(QWidget* parent, const std::vector<QNScannerDevice>& devices,
                             QNScanSettings& settings, SaneAccess& sane)
{
    QNScannerDialog dialog(parent, devices, settings, sane);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Reached on OK alone, so a cancelled dialog leaves the caller's settings untouched.
    settings = dialog.GetSettings();
    return !settings.device.empty();
}
