#include "app/ReportWriter.h"

#include "params/SystemReason.h"

#include <QAbstractTextDocumentLayout>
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
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <limits>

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

namespace {

// Around the text of every page, as printing an unpaginated document would give it.
constexpr double PageMarginPt = 2 / 2.54 * 72; // 2 cm

// The top and bottom of a table row as laid out; bottom < 0 for a row with no text.
std::pair<double, double> rowExtent(QAbstractTextDocumentLayout &layout, const QTextTable &table, int row)
{
    double top = std::numeric_limits<double>::max();
    double bottom = -1;
    for (int c = 0; c < table.columns(); ++c) {
        const QTextTableCell cell = table.cellAt(row, c);
        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
            const QRectF box = layout.blockBoundingRect(it.currentBlock());
            top = std::min(top, box.top());
            bottom = std::max(bottom, box.bottom());
        }
    }
    return {top, bottom};
}

// Qt breaks a page between the lines of a table cell, so a row of several lines can
// start at the bottom of one page and end at the top of the next. Such a row starts
// the next page instead: the document is laid out, the first row that crosses a
// page's bottom edge gets a page break before it, and again until none is left. A
// row taller than a page is left to be cut.
void keepRowsTogether(QTextDocument &document)
{
    const double pageHeight = document.pageSize().height();
    QAbstractTextDocumentLayout &layout = *document.documentLayout();
    const auto pageOf = [pageHeight](double y) { return int(y / pageHeight); };
    for (;;) {
        bool moved = false;
        for (QTextFrame *frame : document.rootFrame()->childFrames()) {
            auto *table = qobject_cast<QTextTable *>(frame);
            for (int r = 0; table && !moved && r < table->rows(); ++r) {
                const auto [top, bottom] = rowExtent(layout, *table, r);
                if (bottom < 0 || bottom - top >= pageHeight || pageOf(top) == pageOf(bottom - 0.01))
                    continue;
                for (int c = 0; c < table->columns(); ++c) {
                    QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
                    QTextBlockFormat format = cursor.blockFormat();
                    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                    cursor.setBlockFormat(format);
                }
                moved = true;
            }
            if (moved)
                break;
        }
        if (!moved)
            return;
    }
}

} // namespace

void setReportDocument(QTextDocument &document, const QString &html, const QSizeF &pageSize)
{
    document.setDefaultFont(reportFont());
    document.setHtml(html);
    document.setDocumentMargin(PageMarginPt);
    document.setPageSize(pageSize);
    keepRowsTogether(document);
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
        setReportDocument(document, html, QPageSize(QPageSize::A4).size(QPageSize::Point));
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
