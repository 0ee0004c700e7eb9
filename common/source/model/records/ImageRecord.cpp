/*
 * Holds the technical and catalogue data of one image and marks the record dirty on each set,
 * without comparing old and new values. Five short texts share a single string, m_texts, cut up by
 * the end offsets in m_textEnds; SetText does all their writing. The other setters change just
 * their own field, so none of them adjusts a related one. Options and the country are pointers
 * obtained from DataElementManager or the caller, and the record does not free them.
 */
#include "model/records/ImageRecord.h"

#include "model/definitions/CountryDefinition.h"
#include "model/definitions/EnumerationOption.h"
#include "model/definitions/DataElementManager.h"

namespace QN {

namespace {

// The DBCode-0 option of a field (the manager's default option when the field has none).
EnumerationOption* NotSetOption(const char* fieldKey)
{
    return DataElementManager::Instance().OptionByCode(fieldKey, 0);
}

} // namespace

// Option fields start at their code-0 option rather than null, while colour depth and status are
// plain integers starting at 0. Both ids start at -1. The date-times are not listed, so they take
// their default construction. The record is dirty from the start.
ImageRecord::ImageRecord()
    : m_imageId(-1),
      m_format(NotSetOption("MetadataTechnicalFormat")),
      m_width(0),
      m_height(0),
      m_sourceLabel(NotSetOption("MetadataTechnicalSource")),
      m_priorMediumLabel(NotSetOption("MetadataTechnicalPriorMedium")),
      m_priorSizeLabel(NotSetOption("MetadataTechnicalPriorSize")),
      m_colorDepthLabel(0),
      m_colorSpaceLabel(NotSetOption("MetadataTechnicalColorSpace")),
      m_seasonLabel(NotSetOption("MetadataGeneralSeason")),
      m_lightLabel(NotSetOption("MetadataGeneralLight")),
      m_colorLabel(NotSetOption("MetadataGeneralColor")),
      m_textureLabel(NotSetOption("MetadataGeneralTexture")),
      m_statusLabel(0),
      m_creationCountryLabel(DataElementManager::Instance().CountryByCode(0)),
      m_fileSize(0),
      m_longitude(0.0),
      m_latitude(0.0),
      m_altitude(0.0),
      m_direction(0.0),
      m_incline(0.0),
      m_storageId(-1),
      m_preview(false),
      m_cataloguingComplete(false),
      m_dirty(true)
{
}

ImageRecord::~ImageRecord() = default;

// Replaces one text inside the packed string and shifts the ends of that text and those after it.
// With texts "ab" and "cde" the ends are 2 and 5; setting the first to "wxyz" gives begin 0,
// length 2 and grown 2, so the ends become 4 and 7.
void ImageRecord::SetText(TextField field, const std::string& value)
{
    // A text begins where the one before it ends; the first has no predecessor and begins at 0.
    // The ends must therefore never decrease from one field to the next.
    const std::uint32_t begin = field == 0 ? 0 : m_textEnds[field - 1];
    const std::uint32_t length = m_textEnds[field] - begin;
    m_texts.replace(begin, length, value);
    // May wrap when the text shrinks: clearing a 2-character text gives 4294967294, and adding
    // that to an end of 5 wraps round to 3. This depends on the ends being 32-bit unsigned values.
    const std::uint32_t grown = static_cast<std::uint32_t>(value.size()) - length;
    // Starts at the field itself, since its own end moves too; earlier texts keep their offsets.
    for (int i = field; i < TextFields; ++i)
        m_textEnds[i] += grown;
    m_dirty = true;
}

void ImageRecord::SetCamera(const std::string& value)
{
    SetText(CameraText, value);
}

void ImageRecord::SetScanner(const std::string& value)
{
    SetText(ScannerText, value);
}

void ImageRecord::SetProgram(const std::string& value)
{
    SetText(ProgramText, value);
}

void ImageRecord::SetOverspillFileName(const std::string& value)
{
    SetText(OverspillFileNameText, value);
}

void ImageRecord::SetPriorFileName(const std::string& value)
{
    SetText(PriorFileNameText, value);
}

// Marks the record dirty as well, so clear the flag after assigning an id, not before.
void ImageRecord::SetImageId(long value)
{
    m_imageId = value;
    m_dirty = true;
}

void ImageRecord::SetFormat(EnumerationOption* value)
{
    m_format = value;
    m_dirty = true;
}

void ImageRecord::SetWidth(int value)
{
    m_width = value;
    m_dirty = true;
}

void ImageRecord::SetHeight(int value)
{
    m_height = value;
    m_dirty = true;
}

void ImageRecord::SetSourceLabel(EnumerationOption* value)
{
    m_sourceLabel = value;
    m_dirty = true;
}

void ImageRecord::SetPriorMediumLabel(EnumerationOption* value)
{
    m_priorMediumLabel = value;
    m_dirty = true;
}

void ImageRecord::SetPriorSizeLabel(EnumerationOption* value)
{
    m_priorSizeLabel = value;
    m_dirty = true;
}

// Takes a number, not an EnumerationOption like the neighbouring labels.
void ImageRecord::SetColorDepthLabel(int value)
{
    m_colorDepthLabel = value;
    m_dirty = true;
}

void ImageRecord::SetColorSpaceLabel(EnumerationOption* value)
{
    m_colorSpaceLabel = value;
    m_dirty = true;
}

void ImageRecord::SetSeasonLabel(EnumerationOption* value)
{
    m_seasonLabel = value;
    m_dirty = true;
}

void ImageRecord::SetLightLabel(EnumerationOption* value)
{
    m_lightLabel = value;
    m_dirty = true;
}

void ImageRecord::SetColorLabel(EnumerationOption* value)
{
    m_colorLabel = value;
    m_dirty = true;
}

void ImageRecord::SetTextureLabel(EnumerationOption* value)
{
    m_textureLabel = value;
    m_dirty = true;
}

void ImageRecord::SetStatusLabel(int value)
{
    m_statusLabel = value;
    m_dirty = true;
}

void ImageRecord::SetCreationCountryLabel(CountryDefinition* value)
{
    m_creationCountryLabel = value;
    m_dirty = true;
}

// Limited to the range of unsigned int; a larger size is already cut down when the caller's value
// is converted.
void ImageRecord::SetFileSize(unsigned int value)
{
    m_fileSize = value;
    m_dirty = true;
}

void ImageRecord::SetCreationDateTime(const DateTime& value)
{
    m_creationDateTime = value;
    m_dirty = true;
}

void ImageRecord::SetImportDateTime(const DateTime& value)
{
    m_importDateTime = value;
    m_dirty = true;
}

// The other setters do not touch this time, so a caller that changes the record must set it
// itself.
void ImageRecord::SetModifiedDateTime(const DateTime& value)
{
    m_modifiedDateTime = value;
    m_dirty = true;
}

// Stored as given, with no range check. The starting value 0.0 is also a real coordinate, so the
// number alone does not show whether a position was set.
void ImageRecord::SetLongitude(double value)
{
    m_longitude = value;
    m_dirty = true;
}

void ImageRecord::SetLatitude(double value)
{
    m_latitude = value;
    m_dirty = true;
}

void ImageRecord::SetAltitude(double value)
{
    m_altitude = value;
    m_dirty = true;
}

void ImageRecord::SetDirection(double value)
{
    m_direction = value;
    m_dirty = true;
}

void ImageRecord::SetIncline(double value)
{
    m_incline = value;
    m_dirty = true;
}

// Independent of the image id; setting one leaves the other alone.
void ImageRecord::SetStorageId(long value)
{
    m_storageId = value;
    m_dirty = true;
}

void ImageRecord::SetPreview(bool value)
{
    m_preview = value;
    m_dirty = true;
}

void ImageRecord::SetCataloguingComplete(bool value)
{
    m_cataloguingComplete = value;
    m_dirty = true;
}

} // namespace QN
