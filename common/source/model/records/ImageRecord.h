#ifndef QN_CORE_IMAGERECORD_H
#define QN_CORE_IMAGERECORD_H

#include "model/values/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace QN {

class CountryDefinition;
class EnumerationOption;

// One row of the image table in memory: technical and general data of one picture, its
// status, dates, file size and storage. Enumerated columns point to definitions of the
// data-element manager (the table keeps their DBCodes). Every setter marks the record dirty;
// nothing is checked. A new record is dirty and not stored (id -1).
class ImageRecord {
public:
    // Takes the DBCode-0 option of each option column and the DBCode-0 country from the
    // data-element manager.
    ImageRecord();
    ImageRecord(const ImageRecord& other) = default;
    ImageRecord& operator=(const ImageRecord& other) = default;
    virtual ~ImageRecord();

    std::string GetCamera() const { return Text(CameraText); }
    std::string GetScanner() const { return Text(ScannerText); }
    std::string GetProgram() const { return Text(ProgramText); }
    std::string GetOverspillFileName() const { return Text(OverspillFileNameText); }
    std::string GetPriorFileName() const { return Text(PriorFileNameText); }
    // The same texts without a copy, valid until the record's next text change: comparing
    // the records of a large selection makes no strings.
    std::string_view CameraView() const { return TextView(CameraText); }
    std::string_view ScannerView() const { return TextView(ScannerText); }
    std::string_view ProgramView() const { return TextView(ProgramText); }
    std::string_view PriorFileNameView() const { return TextView(PriorFileNameText); }
    long GetImageId() const { return m_imageId; }
    EnumerationOption* GetFormat() const { return m_format; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    EnumerationOption* GetSourceLabel() const { return m_sourceLabel; }
    EnumerationOption* GetPriorMediumLabel() const { return m_priorMediumLabel; }
    EnumerationOption* GetPriorSizeLabel() const { return m_priorSizeLabel; }
    int GetColorDepthLabel() const { return m_colorDepthLabel; }
    EnumerationOption* GetColorSpaceLabel() const { return m_colorSpaceLabel; }
    EnumerationOption* GetSeasonLabel() const { return m_seasonLabel; }
    EnumerationOption* GetLightLabel() const { return m_lightLabel; }
    EnumerationOption* GetColorLabel() const { return m_colorLabel; }
    EnumerationOption* GetTextureLabel() const { return m_textureLabel; }
    int GetStatusLabel() const { return m_statusLabel; }
    CountryDefinition* GetCreationCountryLabel() const { return m_creationCountryLabel; }
    unsigned int GetFileSize() const { return m_fileSize; }
    const DateTime& GetCreationDateTime() const { return m_creationDateTime; }
    const DateTime& GetImportDateTime() const { return m_importDateTime; }
    const DateTime& GetModifiedDateTime() const { return m_modifiedDateTime; }
    double GetLongitude() const { return m_longitude; }
    double GetLatitude() const { return m_latitude; }
    double GetAltitude() const { return m_altitude; }
    double GetDirection() const { return m_direction; }
    double GetIncline() const { return m_incline; }
    long GetStorageId() const { return m_storageId; }
    bool GetPreview() const { return m_preview; }
    bool GetCataloguingComplete() const { return m_cataloguingComplete; }

    void SetCamera(const std::string& value);
    void SetScanner(const std::string& value);
    void SetProgram(const std::string& value);
    void SetOverspillFileName(const std::string& value);
    void SetPriorFileName(const std::string& value);
    void SetImageId(long value);
    void SetFormat(EnumerationOption* value);
    void SetWidth(int value);
    void SetHeight(int value);
    void SetSourceLabel(EnumerationOption* value);
    void SetPriorMediumLabel(EnumerationOption* value);
    void SetPriorSizeLabel(EnumerationOption* value);
    void SetColorDepthLabel(int value);
    void SetColorSpaceLabel(EnumerationOption* value);
    void SetSeasonLabel(EnumerationOption* value);
    void SetLightLabel(EnumerationOption* value);
    void SetColorLabel(EnumerationOption* value);
    void SetTextureLabel(EnumerationOption* value);
    void SetStatusLabel(int value);
    void SetCreationCountryLabel(CountryDefinition* value);
    void SetFileSize(unsigned int value);
    void SetCreationDateTime(const DateTime& value);
    void SetImportDateTime(const DateTime& value);
    void SetModifiedDateTime(const DateTime& value);
    void SetLongitude(double value);
    void SetLatitude(double value);
    void SetAltitude(double value);
    void SetDirection(double value);
    void SetIncline(double value);
    void SetStorageId(long value);
    void SetPreview(bool value);
    // The image entity also writes the flag to the catalogue at once.
    virtual void SetCataloguingComplete(bool value);

    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }
    bool IsStored() const { return m_imageId != -1; }

private:
    enum TextField { CameraText, ScannerText, ProgramText, OverspillFileNameText, PriorFileNameText, TextFields };
    std::string Text(TextField field) const { return std::string(TextView(field)); }
    std::string_view TextView(TextField field) const
    {
        const std::uint32_t begin = field == 0 ? 0 : m_textEnds[field - 1];
        return std::string_view(m_texts).substr(begin, m_textEnds[field] - begin);
    }
    void SetText(TextField field, const std::string& value);

    // The text columns one after another in one string, text i ending at m_textEnds[i]: most
    // are short or empty, and the records of a million pictures stay in memory at once.
    std::string m_texts;
    std::uint32_t m_textEnds[TextFields] = {};
    long m_imageId;
    EnumerationOption* m_format;
    int m_width;
    int m_height;
    EnumerationOption* m_sourceLabel;
    EnumerationOption* m_priorMediumLabel;
    EnumerationOption* m_priorSizeLabel;
    int m_colorDepthLabel;
    EnumerationOption* m_colorSpaceLabel;
    EnumerationOption* m_seasonLabel;
    EnumerationOption* m_lightLabel;
    EnumerationOption* m_colorLabel;
    EnumerationOption* m_textureLabel;
    int m_statusLabel;
    CountryDefinition* m_creationCountryLabel;
    unsigned int m_fileSize;
    DateTime m_creationDateTime;
    DateTime m_importDateTime;
    DateTime m_modifiedDateTime;
    double m_longitude;
    double m_latitude;
    double m_altitude;
    double m_direction;
    double m_incline;
    long m_storageId;
    bool m_preview;
    bool m_cataloguingComplete;
    bool m_dirty;
};

} // namespace QN

using QN::ImageRecord;

#endif
