#ifndef QN_ACQUIRE_QNTWAINSOURCE_H
#define QN_ACQUIRE_QNTWAINSOURCE_H

#include "acquire/QNScanSettings.h"
#include "acquire/QNScannerDevice.h"
#include "imaging/RasterImage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class SaneAccess;

// The scanner source of the import: lets the user pick a scanner (over SANE), acquires every
// page the scanner gives (a flatbed one page, a document feeder until it runs out) and keeps
// each page as a picture of its own until the import has stored them.
//     QNTwainSource source(this);
//     if (!source.IsAvailable()) ... say so;
//     if (source.Select() != 1) return;          // the user cancelled
//     if (source.Acquire(3) != 1) ... source.LastError();
//     import(source.GetPages()); source.ClearPages();
// All of it runs on the user-interface thread.
class QNTwainSource {
public:
    explicit QNTwainSource(QWidget* owner = nullptr);
    virtual ~QNTwainSource();
    QNTwainSource(const QNTwainSource&) = delete;
    QNTwainSource& operator=(const QNTwainSource&) = delete;

    // 1 when SANE runs and reaches at least one scanner, else 0 (LastError says why).
    virtual int IsAvailable();
    // The scanners SANE reaches (listed once per source).
    const std::vector<QNScannerDevice>& Devices();

    // Shows the chooser (scanner and settings) with the present settings; 1 when the user
    // chose a scanner, 0 when cancelled or when there is none.
    virtual int Select();
    // Chooses without asking.
    void SetSettings(const QNScanSettings& settings) { m_settings = settings; }
    const QNScanSettings& GetSettings() const { return m_settings; }

    // Opens the chosen scanner, sets the chosen options and acquires its pages, calling
    // AcquireCallBack for each. 1 when the acquisition ran to its end with at least one
    // page; 0 otherwise (the pages acquired before a failure stay). The flags of the TWAIN
    // call (user interface, modal) have no meaning here and are ignored.
    virtual int Acquire(int flags = 3);

    // Called for every delivered page: keeps a copy of the work bitmap when it holds a
    // picture and frees the work bitmap. An answer other than 1 stops after this page.
    virtual int AcquireCallBack();

    // The pages in acquisition order; the source keeps ownership.
    std::vector<RasterImage*> GetPages() const { return m_pages; }
    void ClearPages();

    const std::string& LastError() const { return m_lastError; }

    // Lets the windows live while Acquire runs: called with the number of the page under way
    // (from 1) before each page and every few tenths of a second while it is read. Without
    // one, Acquire processes pending events itself.
    using Progress = std::function<void(int page)>;
    void SetProgress(Progress progress) { m_progress = std::move(progress); }

    // The chooser: (owner, scanners, settings in and out) -> chosen. Tests replace it; an
    // empty function brings the dialog back. Returns the previous one.
    using Chooser = std::function<bool(QWidget*, const std::vector<QNScannerDevice>&, QNScanSettings&)>;
    static Chooser SetChooser(Chooser chooser);

protected:
    // The bitmap into which each page is delivered before AcquireCallBack.
    RasterImage& WorkBitmap() { return m_work; }
    SaneAccess& Sane();

private:
    bool IsFeederSource();
    void AcquirePage(int number);
    void Pump(int page);

    QWidget* m_owner = nullptr;
    std::vector<RasterImage*> m_pages;
    RasterImage m_work;
    QNScanSettings m_settings;
    std::unique_ptr<SaneAccess> m_sane;
    std::vector<QNScannerDevice> m_devices;
    bool m_listed = false;
    std::string m_lastError;
    Progress m_progress;
};

#endif
