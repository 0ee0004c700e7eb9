/*
 * Builds four application fonts from the configured faces and keeps a pointer to the set in use.
 * Until Create runs, all four equal the application's font, which AppDefaultFont also returns
 * while no set is installed.
 */
#include "controls/QNAppFonts.h"

#include "xml/XercesConfigurationFile.h"

#include <QApplication>

namespace {

// Not owned: Install only stores the pointer, so the set must live as long as it is installed.
QNAppFonts* g_installed = nullptr;

// The bold caption and italic fonts come from a description whose face field holds 31
// characters: a longer configured face is cut there.
std::string DescriptionFace(const std::string& face)
{
    // Cut as a QString, so that the limit counts characters and not the bytes of the UTF-8 text.
    const QString f = QString::fromStdString(face);
    return f.left(31).toStdString();
}

} // namespace

QNAppFonts::QNAppFonts()
{
    m_default = m_caption = m_boldCaption = m_italic = QApplication::font();
}

QFont QNAppFonts::MakeFont(const std::string& face, int pointSize)
{
    QFont font = QApplication::font();
    if (!face.empty())
        font.setFamily(QString::fromStdString(face));
    font.setPointSize(pointSize);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

void QNAppFonts::Create()
{
    XercesConfigurationFile& config = XercesConfigurationFile::Instance();
    const std::string defaultFace = config.GetString("DefaultFont");
    const std::string captionFace = config.GetString("CaptionFont");
    m_default = MakeFont(defaultFace, 8);
    m_caption = MakeFont(captionFace, 14);
    m_boldCaption = MakeFont(DescriptionFace(captionFace), 12);
    m_boldCaption.setWeight(QFont::Bold);
    m_italic = MakeFont(DescriptionFace(defaultFace), 8);
    m_italic.setItalic(true);
}

void QNAppFonts::Recreate()
{
    // Starts again from sizes 8 and 14, so an earlier Scale no longer shows in these two; the bold
    // caption and italic fonts keep their face and size.
    XercesConfigurationFile& config = XercesConfigurationFile::Instance();
    m_default = MakeFont(config.GetString("DefaultFont"), 8);
    m_caption = MakeFont(config.GetString("CaptionFont"), 14);
}

void QNAppFonts::Scale(double factor)
{
    // Factors multiply over calls: 1.25 takes 14 to 17.5, and a second 1.25 takes that to 21.875.
    for (QFont* font : {&m_default, &m_caption, &m_boldCaption, &m_italic})
        font->setPointSizeF(font->pointSizeF() * factor);
}

QNAppFonts* QNAppFonts::Installed() { return g_installed; }

void QNAppFonts::Install(QNAppFonts* fonts) { g_installed = fonts; }

QFont QNAppFonts::AppDefaultFont() { return g_installed ? g_installed->Default() : QApplication::font(); }
