/*
 * Builds a fixed-size start page: four drawn picture buttons that ask the frame to change mode,
 * each with a caption, above three catalogue counts. The constructor measures the font first,
 * because the layout's sizes go through DialogUnits, then makes the boxes and buttons;
 * OnInitDialog adds pictures, captions and counts. StartCounts reads the counts on a thread, which
 * hands one Counts value to ShowCounts on the window thread. ShowCounts also keeps the numbers in
 * file-level variables for the next panel. Panel and thread share a CountRun, whose stop flag the
 * destructor sets before it joins.
 */
#include "frame/QNMainMenuPanel.h"

#include "controls/QNTabOrder.h"

#include "model/exceptions/DebugSink.h"
#include "model/definitions/FieldDefinition.h"
#include "core/ImageManager.h"
#include "model/exceptions/QNException.h"
#include "model/search/Search.h"
#include "core/SearchResultList.h"
#include "model/search/SearchTerm.h"
#include "database/Database.h"
#include "database/SearchEntity.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "commands/QNCommandIds.h"
#include "controls/QNFrameInterface.h"
#include "commands/QNWriteHold.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

// Template sizes in dialog units.
constexpr int ButtonWidth = 30;
constexpr int ButtonHeight = 24;
constexpr int CaptionWidth = 216;
constexpr int CaptionHeight = 24;
constexpr int CountWidth = 258;
constexpr int CountHeight = 8;
constexpr int PanelWidth = 282;
constexpr int PanelHeight = 186;

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

// What the three counts showed last (-1: nothing), shown again while new ones are counted.
int g_lastCollection = -1;
int g_lastCheck = -1;
int g_lastComplete = -1;

// The search behind the complete count: accepted pictures marked complete.
Search CompleteSearch()
{
    // Looks up the data elements, so it has to run on the window thread: StartCounts calls it
    // before the worker starts.
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    SearchTerm term;
    term.SetCategory(elements.CategoryByName("General"));
    term.SetField(elements.FieldByKey("General", "MetadataGeneralCataloguingComplete"));
    term.SetValueType("Boolean");
    term.SetCondition(SearchTerm::Is);
    term.SetBoolValue(true);
    Search search(Search::SimpleSearch);
    search.SetMatchAll(true);
    search.AddTerm(term);
    return search;
}

// A small landscape photograph: frame, sky, hills and sun.
void DrawPhoto(QPainter& p, const QRectF& r)
{
    // The proportions follow r, so one drawing serves every icon size: a photo 28 pixels wide gets
    // a frame line of 1 pixel. The painter is left without a pen and with the hills' brush, so
    // callers set their own before drawing on.
    p.setPen(QPen(QColor(60, 60, 60), r.width() / 28.0));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(r);
    // A photo of 100 by 50 is inset by 8 at the sides and 5 at top and bottom, which leaves a sky
    // of 84 by 40 inside the pale frame.
    const QRectF inner = r.adjusted(r.width() * 0.08, r.height() * 0.1, -r.width() * 0.08, -r.height() * 0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(135, 190, 235));
    p.drawRect(inner);
    p.setBrush(QColor(250, 205, 60));
    const double sun = inner.width() * 0.18;
    p.drawEllipse(QRectF(inner.right() - sun * 1.6, inner.top() + sun * 0.4, sun, sun));
    QPainterPath hills;
    // The outline runs through both lower corners, so the fill reaches the bottom edge. y grows
    // downwards: the peak at 0.35 stands higher than the one at 0.5.
    hills.moveTo(inner.bottomLeft());
    hills.lineTo(inner.left(), inner.top() + inner.height() * 0.7);
    hills.lineTo(inner.left() + inner.width() * 0.35, inner.top() + inner.height() * 0.35);
    hills.lineTo(inner.left() + inner.width() * 0.6, inner.top() + inner.height() * 0.65);
    hills.lineTo(inner.left() + inner.width() * 0.75, inner.top() + inner.height() * 0.5);
    hills.lineTo(inner.right(), inner.top() + inner.height() * 0.75);
    hills.lineTo(inner.bottomRight());
    hills.closeSubpath();
    p.setBrush(QColor(80, 150, 70));
    p.drawPath(hills);
}

void DrawBadge(QPainter& p, const QPointF& centre, double radius, const QColor& colour)
{
    // The white ring sets the badge off from the photograph it overlaps.
    p.setPen(QPen(Qt::white, radius * 0.18));
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
}

} // namespace

QNMainMenuPanel::QNMainMenuPanel(QNFrameInterface* frame, QWidget* parent) : QWidget(parent), m_frame(frame)
{
    setFont(QNAppFonts::AppDefaultFont());
    // The panel paints over the view's background: nothing of its own is erased.
    setAutoFillBackground(false);
    const QFontMetrics metrics(font());
    // The average width of the letters, rounded as the classic dialog units are, and the height.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The string holds 52 letters, so the advance divided by 26 is twice the average width, and
    // adding 1 before halving rounds it: an advance of 338 gives 13, then 14 / 2 = 7. The floor of
    // 1 keeps DialogUnits from collapsing sizes to zero.
    m_baseX = std::max(1, (letters / 26 + 1) / 2);
    m_baseY = std::max(1, metrics.height());

    // The template's arrangement in layouts: the four tasks (picture button, caption) in one
    // box, the three counts in another below; its sizes are the least the parts take.
    auto* outer = new QVBoxLayout(this);
    const QPoint margin = DialogUnits(6, 6);
    outer->setContentsMargins(margin.x(), margin.y(), margin.x(), margin.y());
    outer->setSpacing(0);
    m_tasks = new QGroupBox(this);
    m_taskGrid = new QGridLayout(m_tasks);
    // As in the template: 6 units inside the box (12 below its top), the captions 12 units
    // right of the buttons, the rows 6 units apart.
    const QPoint inside = DialogUnits(6, 6);
    m_taskGrid->setContentsMargins(inside.x(), 2 * inside.y(), inside.x(), inside.y());
    m_taskGrid->setHorizontalSpacing(2 * inside.x());
    m_taskGrid->setVerticalSpacing(inside.y());
    // The caption column takes the spare width; the buttons have a fixed size.
    m_taskGrid->setColumnStretch(1, 1);
    outer->addWidget(m_tasks);
    m_counts = new QGroupBox(this);
    m_countColumn = new QVBoxLayout(m_counts);
    m_countColumn->setContentsMargins(inside.x(), inside.y(), inside.x(), DialogUnits(0, 4).y());
    m_countColumn->setSpacing(DialogUnits(0, 4).y());
    outer->addWidget(m_counts);

    // The controls in declaration order.
    m_addImagesButton = MakeButton(AddImagesButtonId, 18, AddImagesBitmap);
    m_searchButton = MakeButton(SearchButtonId, 108, SearchBitmap);
    m_checkButton = MakeButton(CheckButtonId, 48, CheckBitmap);
    m_browseButton = MakeButton(BrowseButtonId, 78, BrowseBitmap);
    // Tab goes down the rows as they are placed (add, check, browse, search).
    QNTabOrder::Chain({m_addImagesButton, m_checkButton, m_browseButton, m_searchButton});
    connect(m_addImagesButton, &QToolButton::clicked, this, [this] { OnAddImages(); });
    connect(m_searchButton, &QToolButton::clicked, this, [this] { OnSearch(); });
    connect(m_checkButton, &QToolButton::clicked, this, [this] { OnCheck(); });
    connect(m_browseButton, &QToolButton::clicked, this, [this] { OnBrowse(); });
    // Adding pictures imports them: off while the catalogue's writes are held, as the Import
    // command is (the status bar says why).
    m_addImagesButton->setEnabled(!QNWriteHold::IsHeld());
    // The button is the connection's context object, so the connection ends with it and the
    // captured pointer is not used after that.
    connect(&QNWriteHold::Instance(), &QNWriteHold::Changed, m_addImagesButton,
            [button = m_addImagesButton](bool held) { button->setEnabled(!held); });

    // Needs the boxes and the four buttons made above, and has to come before the size is worked
    // out, because sizeHint() depends on the captions and counts it adds.
    OnInitDialog();

    // The template's size, or what the texts need; the captions wrap at the width the panel
    // takes.
    const QPoint least = DialogUnits(PanelWidth, PanelHeight);
    // With base units of 6 and 13 the template asks for 282 * 6 / 4 = 423 by 186 * 13 / 8 = 302
    // pixels. The width is settled first, since the height of wrapped captions depends on it.
    const int width = std::max(least.x(), sizeHint().width());
    int height = sizeHint().height();
    if (hasHeightForWidth())
        height = std::max(height, heightForWidth(width));
    setFixedSize(width, std::max(least.y(), height));
}

// Four horizontal units make one average letter width and eight vertical units one font height.
// The multiplication comes first, so that the integer division loses less than a pixel: at base
// units 6 and 13, a button of 30 by 24 units is 45 by 39 pixels.
QPoint QNMainMenuPanel::DialogUnits(int x, int y) const { return QPoint(x * m_baseX / 4, y * m_baseY / 8); }

// y is the button's top in the template, from which the grid row follows: 18, 48, 78 and 108 give
// (y - 18) / 30 = 0, 1, 2 and 3. The order of the calls therefore does not decide where a button
// stands.
QToolButton* QNMainMenuPanel::MakeButton(int id, int y, int bitmap)
{
    auto* button = new QToolButton(m_tasks);
    ControlId::Set(button, id);
    const QPoint size = DialogUnits(ButtonWidth, ButtonHeight);
    button->setFixedSize(size.x(), size.y());
    // Read back by OnInitDialog, which draws the picture once the button has its size.
    button->setProperty("qnBitmap", bitmap);
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::StrongFocus);
    // The rows in the template's order from the top (add, check, browse, search).
    m_taskGrid->addWidget(button, (y - 18) / 30, 0, Qt::AlignTop);
    return button;
}

// Uses the same row formula as MakeButton, so a caption lands beside its button when both get the
// same y. The size is a minimum, not fixed: a longer text wraps and makes the row taller.
QLabel* QNMainMenuPanel::MakeCaption(int id, int y, const char* titleKey, const char* textKey)
{
    auto* caption = new QLabel(m_tasks);
    ControlId::Set(caption, id);
    const QPoint size = DialogUnits(CaptionWidth, CaptionHeight);
    caption->setMinimumSize(size.x(), size.y());
    caption->setFont(QNAppFonts::AppDefaultFont());
    // Plain text keeps markup characters in a label literal, and the line break below still
    // separates title from text.
    caption->setTextFormat(Qt::PlainText);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    caption->setWordWrap(true);
    caption->setText(Label(titleKey) + QStringLiteral("\n") + Label(textKey));
    m_taskGrid->addWidget(caption, (y - 18) / 30, 1);
    return caption;
}

// What the worker brings back. -1 means a count was not read, which is different from 0.
// completeCounted does the same for the ids, where an empty vector is a valid result. The ids
// travel rather than their number, because ShowCounts puts them into the result list.
struct QNMainMenuPanel::Counts {
    int collection = -1;
    int check = -1;
    bool completeCounted = false;
    std::vector<long> completeIds;
};

// Shared by the panel and its worker: the stop flag outlives both.
struct QNMainMenuPanel::CountRun {
    // Declared before the search entity, which holds a pointer to it: members are destroyed in
    // reverse order, so the flag is still there while the entity goes.
    std::atomic<bool> stop{false};
    std::unique_ptr<SearchEntity> complete;
};

// The flag is set before the join, or closing the panel would wait for the whole count. The join
// is required: destroying a std::thread that is still joinable ends the program, and the worker
// relies on the panel existing until it returns.
QNMainMenuPanel::~QNMainMenuPanel()
{
    if (m_run)
        m_run->stop = true;
    if (m_counter.joinable())
        m_counter.join();
}

// last is the number remembered from an earlier panel; a negative one leaves the label empty until
// ShowCounts fills it.
QLabel* QNMainMenuPanel::MakeCount(int id, const char* labelKey, int last)
{
    auto* label = new QLabel(m_counts);
    ControlId::Set(label, id);
    const QPoint size = DialogUnits(CountWidth, CountHeight);
    label->setFont(QNAppFonts::AppDefaultFont());
    label->setMinimumWidth(size.x());
    label->setTextFormat(Qt::PlainText);
    // Kept on the label so that ShowCounts can format the same text again with the new number.
    label->setProperty("qnLabelKey", QString::fromLatin1(labelKey));
    if (last >= 0)
        label->setText(LabelFormatter::Format(Label(labelKey), {QString::number(last)}));
    m_countColumn->addWidget(label);
    return label;
}

// Prepares the search on the window thread, then starts the worker. Without a connection, or if
// the preparation throws, it calls ShowCounts at once with empty counts. That happens inside the
// constructor, before a caller can connect to CountsShown, so such a caller has to ask
// CountsArrived().
void QNMainMenuPanel::StartCounts()
{
    m_run = std::make_shared<CountRun>();
    if (!Database::IsConnected()) {
        ShowCounts(Counts());
        return;
    }
    try {
        // Made here: the label and data-element files are read on the window thread only.
        m_run->complete.reset(Database::CreateSearchEntity());
        m_run->complete->SetSearch(CompleteSearch());
        // The entity keeps this address; the worker's own share of the CountRun keeps it valid
        // while the search runs.
        m_run->complete->SetStopFlag(&m_run->stop);
    } catch (const QN::QNException& e) {
        QN::DebugOutput("Main menu: the pictures not counted: " + e.GetMessage());
        ShowCounts(Counts());
        return;
    }
    QPointer<QNMainMenuPanel> panel(this);
    std::shared_ptr<CountRun> run = m_run;
    m_counter = std::thread([panel, run] {
        Counts counts;
        // Each count is guarded separately, so a failed read leaves its own value at -1 and the
        // next one still runs. Once stop is set, the remaining reads are skipped. An exception
        // that left the thread function would end the program.
        auto attempt = [&run](const char* what, auto&& work) {
            if (run->stop)
                return;
            try {
                work();
            } catch (const QN::QNException& e) {
                // A count that cannot be read stays empty rather than showing a wrong number.
                QN::DebugOutput(std::string("Main menu: ") + what + " not counted: " + e.GetMessage());
            } catch (const std::exception& e) {
                QN::DebugOutput(std::string("Main menu: ") + what + " not counted: " + e.what());
            }
        };
        // On connections of their own: the window never waits for these reads.
        attempt("the collection", [&] { counts.collection = CollectionCount(&run->stop); });
        attempt("the pictures to check", [&] { counts.check = CheckCount(&run->stop); });
        attempt("the complete pictures", [&] {
            counts.completeIds = run->complete->Run();
            counts.completeCounted = true;
        });
        // A stopped worker posts nothing: its values may be incomplete and the panel is being
        // destroyed.
        if (run->stop)
            return;
        // The queued call runs ShowCounts on the panel's thread, where labels may be changed, with
        // a copy of the counts. The panel still exists here because its destructor joins this
        // thread; if it goes before the call is delivered, Qt drops the call.
        QMetaObject::invokeMethod(
            panel.data(), [panel, counts] {
                if (panel)
                    panel->ShowCounts(counts);
            },
            Qt::QueuedConnection);
    });
}

// Runs on the window thread, either queued by the worker or straight from StartCounts.
void QNMainMenuPanel::ShowCounts(const Counts& counts)
{
    // Posting was the worker's last step, so this waits just for the thread to return.
    if (m_counter.joinable())
        m_counter.join();
    int complete = -1;
    if (counts.completeCounted) {
        // The ids found become the process-wide result list, as a search run here would leave it.
        const std::vector<long>& ids = counts.completeIds;
        try {
            // Passes no search, and a function that returns the ids already found, so nothing is
            // searched again on the window thread. If this throws, complete stays at -1 and its
            // label is left empty.
            complete = SearchResultList::Instance().Run(nullptr, [&ids](SearchEntity&) { return ids; });
        } catch (const QN::QNException& e) {
            QN::DebugOutput("Main menu: the complete pictures not listed: " + e.GetMessage());
        }
    }
    // Written even when a count failed: a -1 here makes the next panel start with an empty label
    // instead of an outdated number. These variables are read and written on the window thread, so
    // they need no lock.
    g_lastCollection = counts.collection;
    g_lastCheck = counts.check;
    g_lastComplete = complete;
    const std::pair<QLabel*, int> shown[] = {
        {m_collectionCount, counts.collection}, {m_checkCount, counts.check}, {m_completeCount, complete}};
    // A count of 0 is shown as a number; a negative value clears the label, including any earlier
    // number it showed.
    for (const auto& [label, value] : shown)
        if (label)
            label->setText(value < 0 ? QString()
                                     : LabelFormatter::Format(Label(label->property("qnLabelKey").toString().toLatin1().constData()),
                                                              {QString::number(value)}));
    // Set before the signal, so that a slot which asks CountsArrived() gets true.
    m_countsArrived = true;
    emit CountsShown();
}

void QNMainMenuPanel::OnInitDialog()
{
    struct Task {
        QToolButton* button;
        int y;
        QLabel** caption;
        int captionId;
        const char* titleKey;
        const char* textKey;
    };
    // One row per task. The pointer to the caption member lets the loop below store each new label
    // in its own field, and each y repeats the one its button was made with.
    const Task tasks[] = {
        {m_addImagesButton, 18, &m_addImagesText, AddImagesTextId, "UIDialogMainMenuAddImages",
         "UIDialogMainMenuAddImagesText"},
        {m_checkButton, 48, &m_checkText, CheckTextId, "UIDialogMainMenuCheck", "UIDialogMainMenuCheckText"},
        {m_browseButton, 78, &m_browseText, BrowseTextId, "UIDialogMainMenuBrowse", "UIDialogMainMenuBrowseText"},
        {m_searchButton, 108, &m_searchText, SearchTextId, "UIDialogMainMenuSearch", "UIDialogMainMenuSearchText"},
    };
    for (const Task& task : tasks) {
        // The icon leaves 3 pixels free on each side of the button's shorter edge, and is at least
        // 8 pixels: a button of 45 by 39 gets a picture of 33. MakeButton's fixed size makes
        // width() and height() valid before any layout has run.
        const int side = std::min(task.button->width(), task.button->height()) - 6;
        task.button->setIcon(QIcon(ButtonPicture(task.button->property("qnBitmap").toInt(), std::max(side, 8))));
        task.button->setIconSize(QSize(std::max(side, 8), std::max(side, 8)));
        *task.caption = MakeCaption(task.captionId, task.y, task.titleKey, task.textKey);
    }

    // The labels have to exist before StartCounts, which may call ShowCounts immediately.
    m_collectionCount = MakeCount(CollectionCountId, "UIDialogMainMenuPicturesInCollectionLimit", g_lastCollection);
    m_checkCount = MakeCount(CheckCountId, "UIDialogMainMenuPicturesInCheck", g_lastCheck);
    m_completeCount = MakeCount(CompleteCountId, "UIDialogMainMenuPicturesComplete", g_lastComplete);
    StartCounts();
}

int QNMainMenuPanel::CollectionCount(const std::atomic<bool>* stop)
{
    return ImageManager::Instance().CountAllImages(stop);
}

// Status 0 marks the pictures still waiting to be checked.
int QNMainMenuPanel::CheckCount(const std::atomic<bool>* stop)
{
    return ImageManager::Instance().CountImagesByStatus(0, stop);
}

// Runs the search on the calling thread, which waits for it. The panel's own count takes the other
// path: the worker finds the ids and ShowCounts lists them.
int QNMainMenuPanel::CompleteCount()
{
    const Search search = CompleteSearch();
    return SearchResultList::Instance().Run(&search);
}

void QNMainMenuPanel::OnAddImages()
{
    if (!m_frame)
        return;
    m_frame->SetMode(2);
    // The switch is posted before the command, so the check view runs the import.
    m_frame->PostCommand(QNCommand::Import);
}

// Same order as OnAddImages: the mode switch goes first, so that the new search reaches the view
// of mode 4.
void QNMainMenuPanel::OnSearch()
{
    if (!m_frame)
        return;
    m_frame->SetMode(4);
    m_frame->PostCommand(QNCommand::NewSearch);
}

void QNMainMenuPanel::OnCheck()
{
    if (m_frame)
        m_frame->SetMode(2);
}

void QNMainMenuPanel::OnBrowse()
{
    if (m_frame)
        m_frame->SetMode(5);
}

// Draws in fractions of size, so the picture scales with the button. A number other than the four
// known ones gives a fully transparent pixmap.
QPixmap QNMainMenuPanel::ButtonPicture(int bitmap, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    switch (bitmap) {
    case AddImagesBitmap: {
        // A photograph with a plus: pictures come in.
        DrawPhoto(p, QRectF(s * 0.04, s * 0.12, s * 0.72, s * 0.56));
        // The badge covers the photo's lower right corner and stays inside the pixmap: 0.72 + 0.22
        // = 0.94 of the size, and about 0.96 with half of its ring.
        const QPointF c(s * 0.72, s * 0.72);
        DrawBadge(p, c, s * 0.22, QColor(40, 150, 60));
        p.setPen(QPen(Qt::white, s * 0.08, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() - s * 0.11, c.y()), QPointF(c.x() + s * 0.11, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - s * 0.11), QPointF(c.x(), c.y() + s * 0.11));
        break;
    }
    case CheckBitmap: {
        // A photograph with a tick: new pictures are checked and accepted.
        DrawPhoto(p, QRectF(s * 0.04, s * 0.12, s * 0.72, s * 0.56));
        const QPointF c(s * 0.72, s * 0.72);
        DrawBadge(p, c, s * 0.22, QColor(30, 110, 200));
        p.setPen(QPen(Qt::white, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {{c.x() - s * 0.11, c.y()}, {c.x() - s * 0.03, c.y() + s * 0.08},
                                {c.x() + s * 0.11, c.y() - s * 0.09}};
        p.drawPolyline(tick, 3);
        break;
    }
    case BrowseBitmap: {
        // Three photographs fanned out: leafing through the collection.
        p.save();
        // Moves the origin near the middle, so that the photographs turn about a common point.
        p.translate(s * 0.5, s * 0.55);
        for (int i = -1; i <= 1; ++i) {
            // Saved and restored on each round, or the rotations would add up. The angles are -14,
            // 0 and 14 degrees, and the photograph drawn last lies on top.
            p.save();
            p.rotate(i * 14.0);
            DrawPhoto(p, QRectF(-s * 0.33, -s * 0.3, s * 0.66, s * 0.5));
            p.restore();
        }
        p.restore();
        break;
    }
    case SearchBitmap: {
        // A magnifying glass over a photograph.
        DrawPhoto(p, QRectF(s * 0.04, s * 0.08, s * 0.66, s * 0.52));
        const QPointF c(s * 0.56, s * 0.52);
        const double r = s * 0.2;
        p.setPen(QPen(QColor(70, 70, 70), s * 0.12, Qt::SolidLine, Qt::RoundCap));
        // Starts at 0.7 of the radius in both directions, which is on the rim at 45 degrees. The
        // handle is drawn before the lens, whose rim then covers the joint; the translucent fill
        // lets the photograph show through.
        p.drawLine(QPointF(c.x() + r * 0.7, c.y() + r * 0.7), QPointF(s * 0.92, s * 0.9));
        p.setPen(QPen(QColor(70, 70, 70), s * 0.06));
        p.setBrush(QColor(220, 240, 255, 170));
        p.drawEllipse(c, r, r);
        break;
    }
    default:
        break;
    }
    return pixmap;
}
