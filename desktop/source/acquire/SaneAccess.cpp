/*
 * Wraps the C interface of SANE: it starts and ends the library, lists scanners, opens one at a
 * time, converts option values to and from text, and reads picture data. The library is started
 * once for all living SaneAccess objects and ended with the last of them. A scan runs in the order
 * Open, SetOption, Start, Parameters, then Read until it returns 0, with a new Start for each
 * further frame or page. Failing status codes become QNAcquireException, except for the ends that
 * callers expect: no more documents and end of frame.
 */
#include "acquire/SaneAccess.h"

#include "acquire/QNAcquireException.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <thread>

namespace {

// Guards g_sessions together with the sane_init and sane_exit calls that depend on it.
std::mutex& SessionMutex()
{
    static std::mutex mutex;
    return mutex;
}
// Number of living SaneAccess objects; the step from 0 starts SANE and the step back to 0 ends it.
int g_sessions = 0;
// Longest silence a Read accepts, one minute unless SetStallLimit changes it; shared by all
// objects.
std::chrono::milliseconds g_stallLimit{60000};

std::string StatusText(SANE_Status status)
{
    const char* text = sane_strstatus(status);
    return text ? std::string(text) : "status " + std::to_string(static_cast<int>(status));
}

SANE_Handle Handle(void* handle) { return static_cast<SANE_Handle>(handle); }

// The classic locale fixes the decimal point whatever the user's language, so that ParseDouble can
// read the text back. Whole numbers carry no fraction: 300.0 gives "300", 25.4 gives "25.4".
std::string NumberText(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// The whole text must be a number in range: "300" passes, while "300dpi", " 300" and an empty text
// fail.
bool ParseInt(const std::string& text, SANE_Int& value)
{
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

bool ParseDouble(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    // from_chars also accepts "inf" and "nan", which no option can take, hence the test for a
    // finite value.
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

} // namespace

SaneAccess::SaneAccess()
{
    std::lock_guard<std::mutex> lock(SessionMutex());
    if (g_sessions == 0) {
        SANE_Int version = 0;
        const SANE_Status status = sane_init(&version, nullptr);
        if (status != SANE_STATUS_GOOD)
            QN_THROW_ACQUIRE(QNAcquireException::InitFailed, "SANE could not start: " + StatusText(status));
    }
    // Counted after a successful start. A constructor that throws gets no destructor call, so a
    // failed start must not leave a count behind.
    ++g_sessions;
}

SaneAccess::~SaneAccess()
{
    // The handle has to be closed before sane_exit may run.
    Close();
    std::lock_guard<std::mutex> lock(SessionMutex());
    if (--g_sessions == 0)
        sane_exit();
}

std::vector<QNScannerDevice> SaneAccess::ListDevices()
{
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for scanners on the network too, not just the local ones.
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD)
        QN_THROW_ACQUIRE(QNAcquireException::InitFailed, "SANE cannot list the scanners: " + StatusText(status));
    std::vector<QNScannerDevice> devices;
    // The array ends with a null pointer and belongs to SANE, which may replace it at the next
    // listing, so the texts are copied. Missing texts become empty ones.
    for (int i = 0; list && list[i]; ++i) {
        const SANE_Device* d = list[i];
        devices.push_back(QNScannerDevice{d->name ? d->name : "", d->vendor ? d->vendor : "",
                                          d->model ? d->model : "", d->type ? d->type : ""});
    }
    return devices;
}

// Closes a scanner that is still open, then opens the named one. The members are set after
// success, so a failed Open leaves the object closed.
void SaneAccess::Open(const std::string& device)
{
    Close();
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(device.c_str(), &handle);
    if (status != SANE_STATUS_GOOD || !handle)
        QN_THROW_ACQUIRE(QNAcquireException::OpenFailed,
                         "the scanner " + device + " cannot be opened: " + StatusText(status));
    m_handle = handle;
    m_device = device;
}

void SaneAccess::Close()
{
    if (m_handle) {
        // Ends a scan still under way, including the rest of a feeder batch, before the handle
        // goes.
        sane_cancel(Handle(m_handle));
        sane_close(Handle(m_handle));
    }
    m_handle = nullptr;
    m_device.clear();
    // The descriptor belonged to the closed scanner and must not be polled any more.
    m_selectFd = -1;
}

// Returns the index of the option on the open scanner, or -1 when it has none of that name.
int SaneAccess::FindOption(const std::string& name)
{
    if (!m_handle)
        QN_THROW_ACQUIRE(QNAcquireException::NotOpen, "no scanner is open");
    // Option 0 holds the number of options in SANE, so the search starts at 1; a null descriptor
    // marks the end.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), i);
        if (!d)
            return -1;
        if (d->name && name == d->name)
            return i;
    }
}

// Describes the named options of the open scanner. Inactive ones are included without a value, so
// callers have to check active and settable themselves.
std::vector<QNScannerOption> SaneAccess::Options()
{
    if (!m_handle)
        QN_THROW_ACQUIRE(QNAcquireException::NotOpen, "no scanner is open");
    std::vector<QNScannerOption> options;
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), i);
        if (!d)
            break;
        // Group headings and nameless entries cannot be addressed by name.
        if (!d->name || !*d->name || d->type == SANE_TYPE_GROUP)
            continue;
        QNScannerOption option;
        option.name = d->name;
        option.title = d->title ? d->title : d->name;
        option.active = SANE_OPTION_IS_ACTIVE(d->cap);
        option.settable = SANE_OPTION_IS_SETTABLE(d->cap);
        switch (d->type) {
        case SANE_TYPE_BOOL: option.type = QNScannerOption::Bool; break;
        case SANE_TYPE_INT: option.type = QNScannerOption::Int; break;
        case SANE_TYPE_FIXED: option.type = QNScannerOption::Fixed; break;
        case SANE_TYPE_STRING: option.type = QNScannerOption::String; break;
        default: option.type = QNScannerOption::Other; break;
        }
        // An inactive option has no value to ask for, and a button falls under Other and holds
        // none. A read that fails throws and ends the whole listing.
        if (option.active && option.type != QNScannerOption::Other)
            option.value = OptionValue(option.name);
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list) {
            for (int k = 0; d->constraint.string_list[k]; ++k)
                option.choices.push_back(d->constraint.string_list[k]);
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
            // The first word is the count, not a value: 3, 75, 150, 300 gives the three choices
            // 75, 150 and 300.
            const SANE_Int count = d->constraint.word_list[0];
            for (SANE_Int k = 1; k <= count; ++k) {
                const SANE_Word w = d->constraint.word_list[k];
                option.choices.push_back(d->type == SANE_TYPE_FIXED ? NumberText(SANE_UNFIX(w))
                                                                    : std::to_string(w));
            }
        } else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
            const SANE_Range* r = d->constraint.range;
            // Fixed values carry 16 fraction bits, so a raw 19660800 divided by 65536 means 300.
            const bool fixed = d->type == SANE_TYPE_FIXED;
            option.minimum = fixed ? SANE_UNFIX(r->min) : r->min;
            option.maximum = fixed ? SANE_UNFIX(r->max) : r->max;
            option.step = fixed ? SANE_UNFIX(r->quant) : r->quant;
        }
        options.push_back(option);
    }
    return options;
}

// Reads the present value as text. A missing or inactive option gives an empty text, while a
// refusal by the scanner throws.
std::string SaneAccess::OptionValue(const std::string& name)
{
    const int index = FindOption(name);
    if (index < 0)
        return {};
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), index);
    if (!SANE_OPTION_IS_ACTIVE(d->cap) || d->size <= 0)
        return {};
    // The extra zero byte ends a string even if the device fills its whole size.
    std::vector<unsigned char> value(static_cast<std::size_t>(d->size) + 1, 0);
    const SANE_Status status =
        sane_control_option(Handle(m_handle), index, SANE_ACTION_GET_VALUE, value.data(), nullptr);
    if (status != SANE_STATUS_GOOD)
        QN_THROW_ACQUIRE(QNAcquireException::OptionFailed,
                         "the scanner does not tell its " + name + ": " + StatusText(status));
    SANE_Word word = 0;
    // Copying avoids reading a word from a byte buffer of another type, and the size test keeps
    // the copy within the buffer. Of an option with several words, the first is taken.
    std::memcpy(&word, value.data(), sizeof word < value.size() ? sizeof word : value.size());
    switch (d->type) {
    case SANE_TYPE_BOOL: return word ? "true" : "false";
    case SANE_TYPE_INT: return std::to_string(word);
    case SANE_TYPE_FIXED: return NumberText(SANE_UNFIX(word));
    case SANE_TYPE_STRING: return std::string(reinterpret_cast<const char*>(value.data()));
    default: return {};
    }
}

// Returns false without sending anything when the option is missing, inactive or read-only, so
// Acquire can pass over it. A text that does not fit the type, or a refusal by the scanner,
// throws.
bool SaneAccess::SetOption(const std::string& name, const std::string& text)
{
    const int index = FindOption(name);
    if (index < 0)
        return false;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), index);
    if (!SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return false;
    // The added word gives the numeric cases room even for a size of 0, and the zero fill
    // terminates a string.
    std::vector<unsigned char> value(static_cast<std::size_t>(d->size > 0 ? d->size : 0) + sizeof(SANE_Word), 0);
    bool parsed = true;
    switch (d->type) {
    case SANE_TYPE_BOOL: {
        const SANE_Word word = (text == "true" || text == "yes" || text == "1") ? SANE_TRUE : SANE_FALSE;
        // Any text outside the two lists of words is rejected rather than taken as false.
        parsed = word == SANE_TRUE || text == "false" || text == "no" || text == "0";
        std::memcpy(value.data(), &word, sizeof word);
        break;
    }
    case SANE_TYPE_INT: {
        SANE_Int word = 0;
        parsed = ParseInt(text, word);
        std::memcpy(value.data(), &word, sizeof word);
        break;
    }
    case SANE_TYPE_FIXED: {
        double number = 0;
        // A fixed value has 16 bits before the point, sign included, so larger numbers would
        // overflow SANE_FIX. Within the limit, 1.5 becomes 98304.
        parsed = ParseDouble(text, number) && std::fabs(number) < 32767.0;
        const SANE_Word word = parsed ? SANE_FIX(number) : 0;
        std::memcpy(value.data(), &word, sizeof word);
        break;
    }
    case SANE_TYPE_STRING:
        // The size counts the terminating zero: 6 bytes hold "Color" with its 5 letters, but not a
        // text of 6.
        if (d->size <= 0 || text.size() >= static_cast<std::size_t>(d->size))
            parsed = false;
        else
            std::memcpy(value.data(), text.data(), text.size());
        break;
    // Buttons and groups take no value from text.
    default:
        return false;
    }
    if (!parsed)
        QN_THROW_ACQUIRE(QNAcquireException::OptionFailed,
                         "the value " + text + " does not suit the scanner's " + name);
    // The scanner may round a value and report that here; the option still counts as set.
    SANE_Int info = 0;
    const SANE_Status status =
        sane_control_option(Handle(m_handle), index, SANE_ACTION_SET_VALUE, value.data(), &info);
    if (status != SANE_STATUS_GOOD)
        QN_THROW_ACQUIRE(QNAcquireException::OptionFailed,
                         "the scanner refused " + name + " " + text + ": " + StatusText(status));
    return true;
}

// Starts the next frame or page. False means the feeder has no more documents; other failures
// throw.
bool SaneAccess::Start()
{
    if (!m_handle)
        QN_THROW_ACQUIRE(QNAcquireException::NotOpen, "no scanner is open");
    // A descriptor is valid for the scan it was asked for, so the old one is dropped before each
    // start.
    m_selectFd = -1;
    const SANE_Status status = sane_start(Handle(m_handle));
    if (status == SANE_STATUS_GOOD) {
        // A device that offers a descriptor readable when data are there lets a read wait
        // for a bounded time.
        SANE_Int fd = -1;
        if (sane_get_select_fd(Handle(m_handle), &fd) == SANE_STATUS_GOOD && fd >= 0)
            m_selectFd = fd;
        return true;
    }
    if (status == SANE_STATUS_NO_DOCS)
        return false;
    QN_THROW_ACQUIRE(QNAcquireException::StartFailed,
                     "the scanner " + m_device + " cannot scan: " + StatusText(status));
}

// Translates SANE's description of the current frame. After Start the numbers are those of the
// running scan, before it merely estimates.
ScanFrameParameters SaneAccess::Parameters()
{
    if (!m_handle)
        QN_THROW_ACQUIRE(QNAcquireException::NotOpen, "no scanner is open");
    SANE_Parameters p{};
    const SANE_Status status = sane_get_parameters(Handle(m_handle), &p);
    if (status != SANE_STATUS_GOOD)
        QN_THROW_ACQUIRE(QNAcquireException::ReadFailed,
                         "the scanner does not describe its picture: " + StatusText(status));
    ScanFrameParameters frame;
    switch (p.format) {
    case SANE_FRAME_GRAY: frame.format = ScanFrameParameters::Gray; break;
    case SANE_FRAME_RGB: frame.format = ScanFrameParameters::Rgb; break;
    case SANE_FRAME_RED: frame.format = ScanFrameParameters::Red; break;
    case SANE_FRAME_GREEN: frame.format = ScanFrameParameters::Green; break;
    case SANE_FRAME_BLUE: frame.format = ScanFrameParameters::Blue; break;
    // Marks a format outside the five known ones, leaving the decision to the receiver of the
    // parameters.
    default: frame.format = -1; break;
    }
    frame.lastFrame = p.last_frame == SANE_TRUE;
    frame.bytesPerLine = p.bytes_per_line;
    frame.pixelsPerLine = p.pixels_per_line;
    // SANE gives -1 when the length is not known in advance, and that is passed on unchanged.
    frame.lines = p.lines;
    frame.depth = p.depth;
    return frame;
}

// Delivers at least one byte, possibly fewer than asked for, or 0 at the end of the frame. It
// waits while the device has nothing yet, up to the stall limit.
std::size_t SaneAccess::Read(unsigned char* buffer, std::size_t size)
{
    if (!m_handle)
        QN_THROW_ACQUIRE(QNAcquireException::NotOpen, "no scanner is open");
    // SANE_Int has 32 bits, so a larger request is cut to 1 GiB instead of overflowing; the caller
    // gets the rest by reading on.
    const SANE_Int ask = size > (1u << 30) ? SANE_Int(1 << 30) : static_cast<SANE_Int>(size);
    // The limit starts anew with each call, so it bounds the silence between two deliveries and
    // not the time for a page.
    const auto deadline = std::chrono::steady_clock::now() + g_stallLimit;
    for (;;) {
        if (m_selectFd >= 0)
            WaitForData(deadline);
        SANE_Int length = 0;
        const SANE_Status status = sane_read(Handle(m_handle), buffer, ask, &length);
        if (status == SANE_STATUS_EOF)
            return 0;
        if (status != SANE_STATUS_GOOD)
            QN_THROW_ACQUIRE(QNAcquireException::ReadFailed,
                             "reading from the scanner " + m_device + " failed: " + StatusText(status));
        if (length > 0)
            return static_cast<std::size_t>(length);
        // A good read of no bytes: the device has nothing yet; ask again a little later.
        if (std::chrono::steady_clock::now() >= deadline)
            QN_THROW_ACQUIRE(QNAcquireException::ReadFailed, "the scanner " + m_device + " sends no data");
        // Without a descriptor there is nothing to wait on, and the short sleep keeps the loop
        // from using up the processor.
        if (m_selectFd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Blocks until the descriptor has something to report or the deadline passes, which throws. Read
// asks the device after each return, as this method does not judge what arrived.
void SaneAccess::WaitForData(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            QN_THROW_ACQUIRE(QNAcquireException::ReadFailed, "the scanner " + m_device + " sends no data");
        // The conversion cuts off fractions, so 0.4 ms would become 0 and poll would spin without
        // waiting; adding 1 makes it 1 ms.
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        pollfd wait{m_selectFd, POLLIN, 0};
        // Waits in slices of at most a second, which also keeps the value within int. With 2500 ms
        // left it takes two full slices and a rest, and the deadline is checked again after each.
        const int ready = ::poll(&wait, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready > 0)
            return; // data, the end of the frame, or an error: the read tells which
        if (ready < 0 && errno != EINTR)
            return; // the descriptor cannot be waited on: the read decides
    }
}

std::chrono::milliseconds SaneAccess::StallLimit()
{
    return g_stallLimit;
}

// Takes effect with the next Read, since a running one has already fixed its deadline.
void SaneAccess::SetStallLimit(std::chrono::milliseconds limit)
{
    g_stallLimit = limit;
}

// Stops the scan but keeps the scanner open, unlike Close. Without an open scanner it does
// nothing.
void SaneAccess::Cancel()
{
    if (m_handle)
        sane_cancel(Handle(m_handle));
}
