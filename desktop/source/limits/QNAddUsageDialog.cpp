/*
 * Builds the form for one usage entry (user, date and time, media, method) and takes its values on
 * OK. The date and time are six small edits driven by the Parts table, whose index also selects
 * the edit in m_parts, its arrows in m_spins and the clock value in ClockPart. An arrow click goes
 * through StepPart, which rewrites the edit's text; OnOK reads the same texts back through
 * PartValue. An empty part travels as DateTime::Unknown, and the DateTime's own checks decide
 * whether the entry is accepted.
 */
#include "limits/QNAddUsageDialog.h"

#include "model/definitions/EnumerationOption.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "files/ImageFileHelpers.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "system/QNPrompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>

namespace {

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

// One date or time field. The digits limit what can be typed; minimum and maximum bound only the
// arrows, so a typed month of 13 stays in the edit until OnOK checks it.
struct PartInfo {
    int id;
    int digits;
    int minimum;
    int maximum;
};

// The rows must keep the order of the Part constants, and the date parts must fill the first
// three: the dialog places rows 0 to 2 on the first line and 3 to 5 on the second.
const PartInfo Parts[QNAddUsageDialog::PartCount] = {
    {QNAddUsageDialog::YearId, 4, 1700, 2100}, {QNAddUsageDialog::MonthId, 2, 1, 12},
    {QNAddUsageDialog::DayId, 2, 1, 31},       {QNAddUsageDialog::HourId, 2, 0, 23},
    {QNAddUsageDialog::MinuteId, 2, 0, 59},    {QNAddUsageDialog::SecondId, 2, 0, 59},
};

// The field's number, DateTime::Unknown when it is empty.
int PartValue(const QLineEdit* edit)
{
    // A missing edit counts as an empty one. A typed 0 is a number and is returned as 0.
    const QString text = edit ? edit->text() : QString();
    if (text.isEmpty())
        return DateTime::Unknown;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : DateTime::Unknown;
}

int ClockPart(int part)
{
    const DateTime now(DateTime::Now);
    switch (part) {
    case QNAddUsageDialog::PartYear: return now.GetYear();
    case QNAddUsageDialog::PartMonth: return now.GetMonth();
    case QNAddUsageDialog::PartDay: return now.GetDay();
    case QNAddUsageDialog::PartHour: return now.GetHour();
    case QNAddUsageDialog::PartMinute: return now.GetMinute();
    default: return now.GetSecond();
    }
}

} // namespace

QNAddUsageDialog::QNAddUsageDialog(QWidget* parent) : QDialog(parent) { OnInitDialog(); }

QNAddUsageDialog::~QNAddUsageDialog() = default;

// Makes the up and down arrows of one part. The pair takes the id after its edit's, so that number
// must stay free in Parts. The user edit should exist already, since its height sets the size of
// the buttons; without it each is 10 pixels high.
QWidget* QNAddUsageDialog::MakeSpin(int part)
{
    auto* spin = new QWidget(this);
    ControlId::Set(spin, Parts[part].id + 1);
    auto* layout = new QVBoxLayout(spin);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int half = 0; half < 2; ++half) {
        auto* button = new QToolButton(spin);
        button->setObjectName(half == 0 ? QStringLiteral("up") : QStringLiteral("down"));
        button->setArrowType(half == 0 ? Qt::UpArrow : Qt::DownArrow);
        // Holding an arrow down repeats the click and so keeps stepping. Without a focus policy
        // the buttons leave the keyboard focus where it was.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        // Each half of the edit's height (10 pixels at the classic sizes).
        button->setFixedSize(14, std::max(10, m_userEdit ? m_userEdit->sizeHint().height() / 2 - 1 : 10));
        // The part and step are captured by value, because this function has returned long before
        // a click arrives.
        const int delta = half == 0 ? 1 : -1;
        connect(button, &QToolButton::clicked, this, [this, part, delta] { StepPart(part, delta); });
        layout->addWidget(button);
    }
    return spin;
}

void QNAddUsageDialog::OnInitDialog()
{
    const QFont font = QNAppFonts::AppDefaultFont();
    setFont(font);
    setWindowTitle(Label("UIDialogAddUsage"));
    auto* layout = new QVBoxLayout(this);
    auto addLabel = [&](int id, const QString& text) {
        auto* label = new QLabel(text, this);
        ControlId::Set(label, id);
        label->setFont(font);
        layout->addWidget(label);
    };

    addLabel(UserLabelId, Label("UIDialogAddUsageUser"));
    m_userEdit = new QLineEdit(this);
    ControlId::Set(m_userEdit, UserEditId);
    m_userEdit->setMaxLength(MaxUserLength);
    m_userEdit->setFont(font);
    layout->addWidget(m_userEdit);

    addLabel(DayLabelId, Label("UIDialogAddUsageDay"));
    for (int line = 0; line < 2; ++line) {
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        for (int part = line * 3; part < line * 3 + 3; ++part) {
            auto* edit = new QLineEdit(this);
            ControlId::Set(edit, Parts[part].id);
            edit->setFont(font);
            edit->setAlignment(Qt::AlignRight);
            edit->setMaxLength(Parts[part].digits);
            // The lower bound of 0 lets a field be emptied again, which is how a part is left
            // unknown.
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(Parts[part].digits)), edit));
            // 44 or 30 pixels, or what the digits of the font need.
            const int digits = edit->fontMetrics().horizontalAdvance(QString(Parts[part].digits, QLatin1Char('0')));
            // If four digits measure 28 pixels, 28 + 14 = 42 and the year keeps its 44; at 36
            // pixels it grows to 50.
            edit->setFixedWidth(std::max(Parts[part].digits == 4 ? 44 : 30, digits + 14));
            m_parts[part] = edit;
            m_spins[part] = MakeSpin(part);
            row->addWidget(edit);
            row->addWidget(m_spins[part]);
        }
        auto* help = new QLabel(Label(line == 0 ? "UIDialogAddUsageDayHelp" : "UIDialogAddUsageTimeHelp"), this);
        ControlId::Set(help, line == 0 ? DayHelpId : TimeHelpId);
        help->setFont(font);
        row->addWidget(help);
        row->addStretch(1);
        layout->addLayout(row);
    }

    addLabel(MediaLabelId, Label("UIDialogAddUsageMedia"));
    m_mediaCombo = new QComboBox(this);
    ControlId::Set(m_mediaCombo, MediaComboId);
    m_mediaCombo->setFont(font);
    if (const std::vector<EnumerationOption*>* options =
            XercesDataElementManager::Instance().OptionsOfFieldKey("MetadataUsageMedia"))
        for (EnumerationOption* option : *options)
            if (option)
                m_mediaCombo->addItem(QString::fromStdString(option->GetLabelText()), ItemPointerData(option));
    if (m_mediaCombo->count() > 0)
        m_mediaCombo->setCurrentIndex(0);
    layout->addWidget(m_mediaCombo);

    addLabel(MethodLabelId, Label("UIDialogAddUsageMethod"));
    m_methodEdit = new QPlainTextEdit(this);
    ControlId::Set(m_methodEdit, MethodEditId);
    m_methodEdit->setFont(font);
    m_methodEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_methodEdit->setTabChangesFocus(true);
    // 70 pixels, or three lines of a larger font.
    m_methodEdit->setFixedHeight(std::max(70, 3 * m_methodEdit->fontMetrics().lineSpacing() + 16));
    // At most MaxMethodLength characters: what goes beyond is taken back where it came in.
    connect(m_methodEdit->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        // The plain text has one character for each document position, line breaks included, so
        // its length can be compared with cursor positions.
        const QString text = m_methodEdit->toPlainText();
        const int excess = static_cast<int>(text.size()) - MaxMethodLength;
        if (excess <= 0)
            return;
        QTextCursor cursor(m_methodEdit->document());
        // The cut ends where the new text ends. With 5 characters inserted at position 10 and an
        // excess of 3, end is 15 and start 12: positions 12 to 15 go, the first two new characters
        // stay, and so does the older text behind them. The limits keep both ends inside the text.
        const int end = std::min(static_cast<int>(text.size()), position + added);
        const int start = std::max(0, end - excess);
        cursor.setPosition(start);
        cursor.setPosition(std::min(static_cast<int>(text.size()), start + excess), QTextCursor::KeepAnchor);
        // The removal changes the document and brings this handler in again; the text is then
        // exactly at the limit, so that call returns at once.
        cursor.removeSelectedText();
    });
    layout->addWidget(m_methodEdit);

    // OK and Cancel keep their own texts.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ControlId::Set(ok, OkId);
    ControlId::Set(cancel, CancelId);
    ok->setFont(font);
    cancel->setFont(font);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QNAddUsageDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QNAddUsageDialog::reject);
    m_userEdit->setFocus();
}

void QNAddUsageDialog::StepPart(int part, int delta)
{
    if (part < 0 || part >= PartCount)
        return;
    const int current = PartValue(m_parts[part]);
    // The first click on an empty field, up or down, enters the current clock value without adding
    // the step.
    const int next = current == DateTime::Unknown ? ClockPart(part) : current + delta;
    // Values stop at the bounds and do not wrap: up from month 12 gives 13, clamped to 12, and
    // down from a typed year 5 gives 1700. The day's bound is 31 whatever the month, so the
    // combination is left to OnOK.
    m_parts[part]->setText(QString::number(std::clamp(next, Parts[part].minimum, Parts[part].maximum)));
}

void QNAddUsageDialog::OnOK()
{
    // Without a media option to choose, the media is null.
    m_media = m_mediaCombo->currentIndex() >= 0
                  ? reinterpret_cast<EnumerationOption*>(m_mediaCombo->currentData().value<quintptr>())
                  : nullptr;
    DateTime value;
    value.SetDay(PartValue(m_parts[PartDay]));
    value.SetMonth(PartValue(m_parts[PartMonth]));
    value.SetYear(PartValue(m_parts[PartYear]));
    value.SetHour(PartValue(m_parts[PartHour]));
    value.SetMinute(PartValue(m_parts[PartMinute]));
    value.SetSecond(PartValue(m_parts[PartSecond]));
    // Media and date are stored before the checks, user and method only after them. After a
    // refused OK the members can therefore mix new and older values, so they should be read only
    // once the dialog was accepted.
    m_usageDateTime = value;
    // The date is checked first, so an entry with both parts wrong shows one message at a time.
    // Either refusal keeps the dialog open with its texts unchanged.
    if (!value.IsDateValid()) {
        QNPrompt::Error(this, Label("UIDialogInvalidDate"));
        return;
    }
    if (!value.IsTimeValid()) {
        QNPrompt::Error(this, Label("UIDialogInvalidTime"));
        return;
    }
    m_user = m_userEdit->text();
    m_method = m_methodEdit->toPlainText();
    QDialog::accept();
}
