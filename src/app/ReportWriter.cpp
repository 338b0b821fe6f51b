#include "app/ReportWriter.h"

#include "params/SystemReason.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

namespace {

struct ReportWriterText {
    Q_DECLARE_TR_FUNCTIONS(ReportWriter)
};

// Fonts with the Chinese glyphs, in order of preference: the one a Linux desktop
// usually has, then those of Windows. The PDF embeds the glyphs it uses.
const char *const CjkFamilies[] = {"WenQuanYi Micro Hei", "Microsoft YaHei", "SimSun", "Noto Sans CJK SC",
                                   "Source Han Sans SC"};
// Where a Linux machine keeps the first one when the font database has not seen it.
const char *const CjkFontFiles[] = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};

QFont reportFont()
{
    QStringList known = QFontDatabase::families();
    bool found = false;
    for (const char *family : CjkFamilies)
        found = found || known.contains(QLatin1String(family));
    if (!found)
        for (const char *file : CjkFontFiles)
            if (QFile::exists(QLatin1String(file)))
                QFontDatabase::addApplicationFont(QLatin1String(file));
    QFont font;
    QStringList families;
    for (const char *family : CjkFamilies)
        families << QLatin1String(family);
    font.setFamilies(families);
    font.setPointSize(9);
    return font;
}

// The report's pictures are inside its HTML as data URLs, so the HTML file stands on its
// own; the PDF's document decodes them itself.
class ReportDocument : public QTextDocument {
protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        const QString url = name.toString();
        const QLatin1String png("data:image/png;base64,");
        if (type == QTextDocument::ImageResource && url.startsWith(png)) {
            QImage image;
            if (image.loadFromData(QByteArray::fromBase64(url.mid(png.size()).toLatin1()), "PNG"))
                return image;
        }
        return QTextDocument::loadResource(type, name);
    }
};

} // namespace

QString reportHtmlPath(const QString &pdfPath)
{
    const QFileInfo info(pdfPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".html"));
}

QString writeReportFiles(const QString &html, const QString &pdfPath)
{
    const auto failure = [&](const QString &file, const QString &reason) {
        return ReportWriterText::tr("调试报告 %1 保存失败：%2").arg(QDir::toNativeSeparators(file), reason);
    };
    const QString htmlPath = reportHtmlPath(pdfPath);
    QSaveFile pdfFile(pdfPath);
    if (!pdfFile.open(QIODevice::WriteOnly))
        return failure(pdfPath, systemReason(pdfFile));
    QSaveFile htmlFile(htmlPath);
    if (!htmlFile.open(QIODevice::WriteOnly))
        return failure(htmlPath, systemReason(htmlFile));

    {
        QPdfWriter writer(&pdfFile);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        writer.setTitle(ReportWriterText::tr("调试报告"));
        writer.setCreator(QCoreApplication::applicationName());
        ReportDocument document;
        document.setDefaultFont(reportFont());
        document.setHtml(html);
        document.print(&writer);
    } // the writer finishes the PDF when it goes
    if (pdfFile.error() != QFileDevice::NoError)
        return failure(pdfPath, systemReason(pdfFile));
    const QByteArray htmlBytes = html.toUtf8();
    if (htmlFile.write(htmlBytes) != htmlBytes.size())
        return failure(htmlPath, systemReason(htmlFile));

    if (!pdfFile.commit())
        return failure(pdfPath, systemReason(pdfFile));
    if (!htmlFile.commit()) {
        // The pair belongs together: no PDF without its HTML.
        QFile::remove(pdfPath);
        return failure(htmlPath, systemReason(htmlFile));
    }
    return {};
}
