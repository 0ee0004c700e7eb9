/*
 * Drives an acquisition from choosing the scanner to a list of finished pictures. Select fills the
 * settings, and Acquire opens that scanner, applies the options and loops over the pages. Each
 * page is read into the work bitmap by AcquirePage, then copied into the page list by
 * AcquireCallBack. Errors travel as QNException up to the public calls IsAvailable, Select and
 * Acquire, which turn them into 0 and a text in m_lastError.
 */
#include "acquire/QNTwainSource.h"

#include "acquire/QNAcquireException.h"
#include "acquire/QNScannerDialog.h"
#include "acquire/SaneAccess.h"
#include "acquire/ScanPageAssembler.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {

// One chooser is shared by all sources of the process. As a local static it is constructed at its
// first use, whatever the order of other static objects.
QNTwainSource::Chooser& ChooserSlot()
{
    static QNTwainSource::Chooser chooser;
    return chooser;
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, so each character passes through unsigned char
    // first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

QNTwainSource::QNTwainSource(QWidget* owner) : m_owner(owner) {}

QNTwainSource::~QNTwainSource()
{
    ClearPages();
}

QNTwainSource::Chooser QNTwainSource::SetChooser(Chooser chooser)
{
    Chooser previous = std::move(ChooserSlot());
    ChooserSlot() = std::move(chooser);
    return previous;
}

// SANE is started at the first need. If the constructor throws, m_sane stays empty and the next
// call tries again.
SaneAccess& QNTwainSource::Sane()
{
    if (!m_sane)
        m_sane = std::make_unique<SaneAccess>();
    return *m_sane;
}

const std::vector<QNScannerDevice>& QNTwainSource::Devices()
{
    if (!m_listed) {
        m_devices = Sane().ListDevices();
        // Set after the listing has succeeded, so a failure is tried again, whereas an empty list
        // is kept like any other.
        m_listed = true;
    }
    return m_devices;
}

int QNTwainSource::IsAvailable()
{
    m_lastError.clear();
    try {
        if (!Devices().empty())
            return 1;
        m_lastError = "no scanner is connected";
    } catch (const QNException& e) {
        m_lastError = e.GetMessage();
    }
    return 0;
}

int QNTwainSource::Select()
{
    m_lastError.clear();
    try {
        const std::vector<QNScannerDevice>& devices = Devices();
        if (devices.empty()) {
            m_lastError = "no scanner is connected";
            return 0;
        }
        // The chooser edits a copy, so cancelling keeps the former choice. It also leaves
        // m_lastError empty, which tells a cancel from a failure.
        QNScanSettings settings = m_settings;
        const bool chosen = ChooserSlot() ? ChooserSlot()(m_owner, devices, settings)
                                          : QNScannerDialog::Choose(m_owner, devices, settings, Sane());
        if (!chosen || settings.device.empty())
            return 0;
        m_settings = settings;
        return 1;
    } catch (const QNException& e) {
        m_lastError = e.GetMessage();
        return 0;
    }
}

// Judges by the text of the source option: "Automatic Document Feeder" matches, "Flatbed" does
// not, and a device without the option counts as no feeder. The scanner must be open and its
// options already set.
bool QNTwainSource::IsFeederSource()
{
    const std::string source = Lower(Sane().OptionValue("source"));
    return source.find("feeder") != std::string::npos || source.find("adf") != std::string::npos ||
           source.find("duplex") != std::string::npos;
}

void QNTwainSource::Pump(int page)
{
    if (m_progress)
        m_progress(page);
    else
        QCoreApplication::processEvents();
}

// Reads one page, which may arrive in several frames, for example red, green and blue one after
// the other. The caller has already started the first frame; later ones are started here.
void QNTwainSource::AcquirePage(int number)
{
    ScanPageAssembler page;
    unsigned char buffer[65536];
    // A page of a real scanner takes long to read: the windows are served between reads.
    constexpr auto PumpInterval = std::chrono::milliseconds(200);
    auto nextPump = std::chrono::steady_clock::now() + PumpInterval;
    for (bool first = true;; first = false) {
        if (!first && !Sane().Start())
            QN_THROW_ACQUIRE(QNAcquireException::ReadFailed, "the scanner stopped within a page");
        page.BeginFrame(Sane().Parameters());
        for (;;) {
            const std::size_t count = Sane().Read(buffer, sizeof buffer);
            if (count == 0)
                break;
            page.AddData(buffer, count);
            if (std::chrono::steady_clock::now() >= nextPump) {
                Pump(number);
                nextPump = std::chrono::steady_clock::now() + PumpInterval;
            }
        }
        page.EndFrame();
        if (page.IsComplete())
            break;
        Pump(number);
    }
    // The work bitmap is filled once the page is complete, so a failure midway leaves no partial
    // picture in it.
    m_work = page.TakePicture();
}

int QNTwainSource::Acquire(int /*flags*/)
{
    m_lastError.clear();
    int acquired = 0;
    try {
        if (m_settings.device.empty())
            QN_THROW_ACQUIRE(QNAcquireException::NoDevice, "no scanner was chosen");
        SaneAccess& sane = Sane();
        sane.Open(m_settings.device);
        // The order matters, since an earlier option can change what a later one accepts.
        for (const auto& option : m_settings.options)
            sane.SetOption(option.first, option.second);
        const bool feeder = IsFeederSource();
        for (;;) {
            if (!sane.Start()) {
                // An empty feeder is an error before the first page and the normal end after it.
                if (acquired == 0)
                    QN_THROW_ACQUIRE(QNAcquireException::StartFailed, "the document feeder is empty");
                break;
            }
            m_work.Free();
            Pump(acquired + 1);
            AcquirePage(acquired + 1);
            ++acquired;
            const int answer = AcquireCallBack();
            // A flatbed would scan the same sheet again, so one page ends the loop.
            if (!feeder || answer != 1)
                break;
        }
        sane.Close();
        return 1;
    } catch (const QNException& e) {
        m_lastError = e.GetMessage();
        // Tested directly, because calling Sane() here could create the session and throw again.
        if (m_sane)
            m_sane->Close();
        m_work.Free();
        return 0;
    }
}

int QNTwainSource::AcquireCallBack()
{
    if (m_work.IsAllocated()) {
        m_pages.push_back(new RasterImage(m_work));
        m_work.Free();
    }
    return 1;
}

// Deletes the pictures, so pointers obtained earlier from GetPages are invalid afterwards.
void QNTwainSource::ClearPages()
{
    for (RasterImage* page : m_pages)
        delete page;
    m_pages.clear();
}
