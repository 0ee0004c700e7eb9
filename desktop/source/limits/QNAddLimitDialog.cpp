/*
 * Builds the form for a new limit in code, checks it on OK and turns the result into a Limit. The
 * constructor lays out the grid and fills the type combo from the data element definitions, each
 * item carrying the address of its option. OnTypeChanged follows the combo and keeps that option
 * in m_chosenType. OnOK copies the fields into members once both dates pass. BuildLimit reads
 * those members, not the controls, so it belongs after a run that ended with Accepted.
 */
#include "limits/QNAddLimitDialog.h"

#include "model/definitions/EnumerationOption.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "files/ImageFileHelpers.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "controls/QNDateTimeCtrl.h"
#include "system/QNPrompt.h"
#include "text/TextConversion.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>

namespace {

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

} // namespace

QNAddLimitDialog::QNAddLimitDialog(QWidget* parent) : QDialog(parent) { OnInitDialog(); }

QNAddLimitDialog::~QNAddLimitDialog() = default;

void QNAddLimitDialog::OnInitDialog()
{
    const QFont font = QNAppFonts::AppDefaultFont();
    setFont(font);
    setWindowTitle(Label("UIDialogAddLimit"));
    auto* layout = new QGridLayout(this);

    auto addLabel = [&](int id, const QString& text, int row) {
        auto* label = new QLabel(text, this);
        ControlId::Set(label, id);
        label->setFont(font);
        layout->addWidget(label, row, 0, 1, 2);
        return label;
    };
    // The size the control has after Create is frozen, so the grid cannot stretch it; the format
    // hint sits beside it in the second column.
    auto addDate = [&](int helpId, int row) {
        auto* control = new QNDateTimeCtrl;
        control->Create(this, QRect(0, 0, 0, 0), DateControlId, false);
        control->setFixedSize(control->size());
        control->SetValidator([](int, QNDateTimeCtrl& c) { return OnValidateDate(c); });
        layout->addWidget(control, row, 0);
        // The help texts keep the template's text.
        auto* help = new QLabel(QStringLiteral("(yyyy mm dd)"), this);
        ControlId::Set(help, helpId);
        help->setFont(font);
        layout->addWidget(help, row, 1);
        return control;
    };

    // Labels take rows 0, 2, 4 and 6, their inputs the row below each, and the buttons row 8.
    addLabel(StartLabelId, Label("UIDialogLimitStart"), 0);
    m_start = addDate(StartHelpId, 1);
    addLabel(StopLabelId, Label("UIDialogLimitStop"), 2);
    m_stop = addDate(StopHelpId, 3);
    addLabel(TypeLabelId, Label("UIDialogLimitType"), 4);
    m_typeCombo = new QComboBox(this);
    ControlId::Set(m_typeCombo, TypeComboId);
    m_typeCombo->setFont(font);
    layout->addWidget(m_typeCombo, 5, 0, 1, 2);
    m_otherTypeLabel = addLabel(OtherTypeLabelId, Label("UIDialogLimitOtherType"), 6);
    m_otherTypeEdit = new QLineEdit(this);
    ControlId::Set(m_otherTypeEdit, OtherTypeEditId);
    m_otherTypeEdit->setFont(font);
    layout->addWidget(m_otherTypeEdit, 7, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(Label("UIDialogOK"), this);
    auto* cancel = new QPushButton(Label("UIDialogCancel"), this);
    ControlId::Set(ok, OkId);
    ControlId::Set(cancel, CancelId);
    ok->setFont(font);
    cancel->setFont(font);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 8, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &QNAddLimitDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QNAddLimitDialog::reject);

    // The list may be null and may hold null entries; both are passed over, and an empty combo
    // leaves m_chosenType null.
    if (const std::vector<EnumerationOption*>* options =
            XercesDataElementManager::Instance().OptionsOfFieldKey("MetadataLimitType"))
        for (EnumerationOption* option : *options)
            if (option)
                m_typeCombo->addItem(QString::fromStdString(option->GetLabelText()), ItemPointerData(option));
    if (m_typeCombo->count() > 0)
        m_typeCombo->setCurrentIndex(0);
    // Connected only after the filling, because adding the first item already changes the current
    // index. That first selection goes unreported, so the direct call below sets the matching
    // state of the other-type edit.
    connect(m_typeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnTypeChanged(); });
    OnTypeChanged();
}

void QNAddLimitDialog::OnTypeChanged()
{
    if (m_typeCombo->currentIndex() < 0)
        return;
    m_chosenType = reinterpret_cast<EnumerationOption*>(m_typeCombo->currentData().value<quintptr>());
    // An option with DBCode 3, say, disables the edit and its label; text typed before stays in
    // the edit.
    const bool other = m_chosenType && m_chosenType->GetDBCode() == 0;
    m_otherTypeEdit->setEnabled(other);
    m_otherTypeLabel->setEnabled(other);
}

bool QNAddLimitDialog::OnValidateDate(const QNDateTimeCtrl& control)
{
    // The getters serve date and time controls alike; here they give year, month and day. The time
    // is fixed, so the result turns on the date fields alone.
    const DateTime value(control.GetYearOrSecond(), control.GetMonthOrMinute(), control.GetDayOrHour(), 0, 0, 0);
    return value.IsValid();
}

void QNAddLimitDialog::OnOK()
{
    if (m_typeCombo->currentIndex() >= 0)
        m_chosenType = reinterpret_cast<EnumerationOption*>(m_typeCombo->currentData().value<quintptr>());
    // Both dates are checked before the first is stored, so a refused OK leaves the stored dates
    // and text as they were.
    if (!m_start->IsValueValid() || !m_stop->IsValueValid()) {
        QNPrompt::Error(this, Label("UIDialogInvalidDate"));
        return;
    }
    m_startDate = m_start->GetValue();
    m_stopDate = m_stop->GetValue();
    // Taken whatever type is chosen, even while the edit is disabled.
    m_otherTypeText = ToUtf8String(m_otherTypeEdit->text());
    // The base class is named because accept() is overridden to call OnOK; an unqualified call
    // would recurse without end.
    QDialog::accept();
}

Limit QNAddLimitDialog::BuildLimit() const
{
    // Before an accepted OK the dates and description are still the members' defaults, while the
    // type may already be set by OnTypeChanged.
    Limit limit;
    limit.SetStartDate(m_startDate);
    limit.SetStopDate(m_stopDate);
    limit.SetDescription(m_otherTypeText);
    // Without any option to choose the limit keeps its default type.
    if (m_chosenType)
        limit.SetTypeLabel(m_chosenType);
    return limit;
}
