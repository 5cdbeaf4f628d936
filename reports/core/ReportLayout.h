#pragma once
// Turns a report definition and its rows into pages of positioned texts and lines, in millimetres from the
// page's top-left corner. No printer is involved: text is measured at a fixed high resolution.
#include "reports/core/ReportDefinition.h"
#include "reports/core/ReportRows.h"

#include <QLineF>
#include <QList>
#include <QRectF>

#include <memory>

namespace kel
{

struct ReportBandItem {
    QString name;
    ReportBandKind kind = ReportBandKind::Detail;
    QRectF rect;
    int group = -1; // the group the band belongs to (title: -1)
    int row = -1;   // detail: the row printed
};

struct ReportTextItem {
    QRectF rect; // one line of text, aligned in this box
    QString text;
    ReportFont font;
    ReportAlign align = ReportAlign::Left;
    QString element; // the element's name; a wrapped element gives one item per line
    int band = -1;   // index into the page's bands
};

struct ReportLineItem {
    QLineF line;
    double width = 0.2;
    int band = -1;
};

struct ReportPage {
    QList<ReportBandItem> bands;
    QList<ReportTextItem> texts;
    QList<ReportLineItem> lines;

    // The text items of one element, in the order printed (tests and previews).
    QList<ReportTextItem> textsOf(const QString& element) const;
};

struct ReportDocument {
    QString title;
    QSizeF pageSize;
    QList<ReportPage> pages;
};

// Width and height of text in millimetres, independent of any output device.
class ReportTextMetrics
{
public:
    ReportTextMetrics();
    ~ReportTextMetrics();
    ReportTextMetrics(const ReportTextMetrics&) = delete;
    ReportTextMetrics& operator=(const ReportTextMetrics&) = delete;

    double width(const ReportFont& font, const QString& text);
    double height(const ReportFont& font);      // one line: ascent + descent
    double lineSpacing(const ReportFont& font); // from one line's top to the next
    QString elided(const ReportFont& font, const QString& text, double width);
    // Breaks text into lines no wider than `width`.
    QStringList wrap(const ReportFont& font, const QString& text, double width);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

ReportDocument layoutReport(const ReportDefinition& def, const ReportRows& rows);

} // namespace kel
