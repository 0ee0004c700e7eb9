/*
 * Copies the values read from a file's comments into a picture's record. The overloads form a
 * chain: the one for an image finds its record, the next adds the process-wide element manager,
 * and the next takes the values out of the comments for ReadMetadataFromCommentValues, which does
 * the setting. Coded numbers are first turned into XML option values and then into labels through
 * OptionByValue.
 */
#include "filecomments/ReadMetadataFromFileComments.h"

#include "core/Image.h"
#include "model/records/ImageRecord.h"
#include "xml/XercesDataElementManager.h"
#include "filecomments/QNImageComments.h"

std::string LightOptionValue(int lightSource)
{
    switch (lightSource) {
    case 0: return "Not set";
    case 1: return "Day";
    case 2: // fluorescent
    case 3: return "Artificial"; // tungsten
    default: return "Not obvious";
    }
}

void ReadMetadataFromFileComments(QN::ImageRecord& record, const QNImageComments& comments,
                                  QN::DataElementManager& elements)
{
    ReadMetadataFromCommentValues(record, comments.GetValues(), elements);
}

void ReadMetadataFromCommentValues(QN::ImageRecord& record, const FileCommentValues& v,
                                   QN::DataElementManager& elements)
{
    if (v.creation)
        record.SetCreationDateTime(*v.creation);
    if (v.camera)
        record.SetCamera(*v.camera);
    if (v.program)
        record.SetProgram(*v.program);
    if (v.lightSource)
        record.SetLightLabel(
            elements.OptionByValue("MetadataGeneralLight", LightOptionValue(*v.lightSource)));
    // Just two numbers reach the label: 1 looks up "RGB" and 65535 looks up "Other". With 2, say,
    // the record keeps the label it had, unlike the light source above, where an unlisted number
    // overwrites it with "Not obvious".
    if (v.colorSpace && (*v.colorSpace == 1 || *v.colorSpace == 65535))
        record.SetColorSpaceLabel(elements.OptionByValue(
            "MetadataTechnicalColorSpace", *v.colorSpace == 1 ? "RGB" : "Other"));
    if (v.altitude)
        record.SetAltitude(*v.altitude);
    if (v.latitude)
        record.SetLatitude(*v.latitude);
    if (v.longitude)
        record.SetLongitude(*v.longitude);
    if (v.direction)
        record.SetDirection(*v.direction);
    if (v.fileSource && *v.fileSource == 3)
        record.SetSourceLabel(elements.OptionByValue("MetadataTechnicalSource", "Digital camera"));
}

void ReadMetadataFromFileComments(QN::ImageRecord& record, const QNImageComments& comments)
{
    ReadMetadataFromFileComments(record, comments, QN::XercesDataElementManager::Instance());
}

void ReadMetadataFromFileComments(QN::Image* image, const QNImageComments& comments)
{
    if (QN::ImageRecord* record = image ? image->GetRecord() : nullptr)
        ReadMetadataFromFileComments(*record, comments);
}
