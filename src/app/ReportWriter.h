#pragma once
// Writes a commissioning report as a PDF and, beside it, the same content as HTML.
#include <QString>

class QSizeF;
class QTextDocument;

// The HTML file that goes with a PDF: the same name with ".html".
QString reportHtmlPath(const QString &pdfPath);

// Renders html to pdfPath and writes it to reportHtmlPath(pdfPath). Both files are
// written to temporaries and renamed into place only when both are complete, so a
// failure leaves nothing half-written. Empty on success, otherwise the message for
// the user ("调试报告 <file> 保存失败：<reason>").
QString writeReportFiles(const QString &html, const QString &pdfPath);

// The report's document as it is printed: its font (one with the Chinese glyphs), its
// content, and its pages of pageSize (in points), no table row split between two.
void setReportDocument(QTextDocument &document, const QString &html, const QSizeF &pageSize);
