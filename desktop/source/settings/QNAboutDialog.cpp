/*
 * Builds a modal box from labels of the label file, with the product line shown both as heading
 * and as the only row of the product list. The constructor creates and lays out all controls;
 * afterwards only the two buttons act. OK simply accepts, while the update button accepts and
 * queues a static call on the application object, so the web page is opened from the event loop
 * and not from inside the closing dialog.
 */
#include "settings/QNAboutDialog.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "controls/QNArtwork.h"
#include "system/QNPrompt.h"
#include "system/QNUrlOpener.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The parent owns the line, so callers only place it in a layout.
QFrame* EtchedLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

QString QNAboutDialog::ProductLine()
{
    return LabelText(XercesLabelFile::Instance().GetLabel("UITitleSprig")) +
           QStringLiteral(" 2.0");
}

QNAboutDialog::QNAboutDialog(QWidget* parent) : QDialog(parent)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    QNArtwork::Register();
    setFont(QNAppFonts::AppDefaultFont());
    setWindowTitle(LabelText(labels.GetLabel("UIDialogAbout")));
    const QString productLine = ProductLine();

    auto* icon = new QLabel(this);
    icon->setFixedSize(32, 32);
    const QPixmap art(QStringLiteral(":/qncatalogue/icon.png"));
    // If the picture can't be loaded the label stays empty but keeps its fixed 32 by 32 pixels, so
    // the texts beside it don't move.
    if (!art.isNull())
        icon->setPixmap(art.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    auto* name = new QLabel(productLine, this);
    ControlId::Set(name, ProductNameId);
    auto* notice = new QLabel(LabelText(labels.GetLabel("UIDialogCopyrightInfo")), this);
    notice->setWordWrap(true);
    ControlId::Set(notice, NoticeId);

    auto* installedLabel = new QLabel(LabelText(labels.GetLabel("UIDialogInstalledProducts")), this);
    ControlId::Set(installedLabel, InstalledLabelId);
    auto* installed = new QListWidget(this);
    // The list only informs; its row can't be chosen.
    installed->setSelectionMode(QAbstractItemView::NoSelection);
    installed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // 60 pixels, or two lines of a larger font.
    installed->setFixedHeight(std::max(60, 2 * installed->fontMetrics().lineSpacing() + 16));
    installed->addItem(productLine);
    ControlId::Set(installed, InstalledListId);
    auto* updates = new QPushButton(LabelText(labels.GetLabel("UIDialogProductUpdates")), this);
    // Push buttons in a dialog are auto-default, so this one would take over Enter when it has the
    // focus. Turned off, Enter stays with OK.
    updates->setAutoDefault(false);
    ControlId::Set(updates, ProductUpdatesId);
    connect(updates, &QPushButton::clicked, this, &QNAboutDialog::OnProductUpdates);

    auto* warning = new QLabel(LabelText(labels.GetLabel("UIDialogCopyrightWarning")), this);
    warning->setWordWrap(true);
    warning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ControlId::Set(warning, WarningId);
    auto* ok = new QPushButton(LabelText(labels.GetLabel("UIDialogOK")), this);
    ok->setDefault(true);
    ControlId::Set(ok, OkId);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    // The inner layouts are made without a parent; addLayout hands them to the outer layout, which
    // then owns them.
    auto* head = new QHBoxLayout;
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* headTexts = new QVBoxLayout;
    headTexts->addWidget(name);
    headTexts->addWidget(notice);
    head->addLayout(headTexts, 1);
    layout->addLayout(head);
    layout->addWidget(EtchedLine(this));
    layout->addSpacing(24);
    layout->addWidget(installedLabel);
    auto* products = new QHBoxLayout;
    products->addWidget(installed, 1);
    products->addWidget(updates, 0, Qt::AlignTop);
    layout->addLayout(products);
    layout->addStretch(1);
    layout->addWidget(EtchedLine(this));
    auto* foot = new QHBoxLayout;
    // The stretch of 1 gives the wrapped warning all spare width, while OK keeps its own size at
    // the top right.
    foot->addWidget(warning, 1);
    foot->addWidget(ok, 0, Qt::AlignTop);
    layout->addLayout(foot);
    setMinimumWidth(500);
}

QNAboutDialog::~QNAboutDialog() = default;

void QNAboutDialog::OnProductUpdates()
{
    accept();
    // The application is the context object, not the dialog: a queued call is dropped when its
    // context object dies, and a dialog on the caller's stack may be gone before the event loop
    // runs.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QNAboutDialog::OpenProductUpdatePage,
                              Qt::QueuedConnection);
}

void QNAboutDialog::OpenProductUpdatePage()
{
    // Called by the event loop, so a QNException has to end here, as Qt doesn't support exceptions
    // passing through its event handling. The message has no parent because the dialog may no
    // longer exist.
    try {
        // What the main window's product-update command opens.
        QNUrlOpener::OpenProductUpdates();
    } catch (const QNException& e) {
        QNPrompt::ReportException(nullptr, e);
    }
}
