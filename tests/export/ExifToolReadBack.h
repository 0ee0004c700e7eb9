#ifndef QN_TESTS_EXPORT_EXIFTOOLREADBACK_H
#define QN_TESTS_EXPORT_EXIFTOOLREADBACK_H

// Reading exported files back with exiftool, the independent reader the export's tests use.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace QNExportTest {

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool HaveExifTool()
{
    return !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty();
}

// Runs exiftool with the arguments and the file; its output as text.
inline std::string RunExifTool(QStringList arguments, const std::string& path)
{
    QProcess process;
    arguments << QStringLiteral("--") << QString::fromStdString(path);
    process.start(QStringLiteral("exiftool"), arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << "exiftool did not finish";
    return QString::fromUtf8(process.readAllStandardOutput()).toStdString();
}

// Changes a file in place with exiftool (tags written as "-Group:Tag=value").
inline void ChangeWithExifTool(const std::string& path, const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"), QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")} +
                                                  arguments + QStringList{QStringLiteral("--"), QString::fromStdString(path)});
    EXPECT_TRUE(process.waitForFinished(60000)) << "exiftool did not finish";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// exiftool's reading of a file: "group:tag" (or the bare tag name with the MWG's composite
// reading) to the value as text, list items joined with "|".
inline std::map<std::string, std::string> ExifTool(const std::string& path, bool mwg = false)
{
    QStringList arguments{QStringLiteral("-json"), QStringLiteral("-a")};
    if (mwg)
        arguments << QStringLiteral("-use") << QStringLiteral("MWG") << QStringLiteral("-MWG:all")
                  << QStringLiteral("-Warning");
    else
        arguments << QStringLiteral("-G1");
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(RunExifTool(arguments, path)));
    std::map<std::string, std::string> tags;
    if (!json.isArray() || json.array().isEmpty())
        return tags;
    const QJsonObject object = json.array().first().toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::string text;
        if (it.value().isArray()) {
            for (const QJsonValue& item : it.value().toArray())
                text += (text.empty() ? "" : "|") + item.toVariant().toString().toStdString();
        } else {
            text = it.value().toVariant().toString().toStdString();
        }
        tags[it.key().toStdString()] = text;
    }
    return tags;
}

// Every value exiftool reads, one text (to look for a word anywhere in the file).
inline std::string EverythingIn(const std::string& path)
{
    return RunExifTool({QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-b"), QStringLiteral("-All")}, path) +
           RunExifTool({QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-s")}, path);
}

inline std::string Get(const std::map<std::string, std::string>& tags, const std::string& key)
{
    const auto it = tags.find(key);
    return it == tags.end() ? std::string("<none>") : it->second;
}

} // namespace QNExportTest

#endif
