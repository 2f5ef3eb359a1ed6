#pragma once
// The parsed form of a report template (format: README.md beside this file). Lengths are in
// millimetres as the template writes them; the renderer turns them into points.

#include "platform/report/ReportExpression.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <memory>
#include <stdexcept>

// A template that cannot be read, an expression that cannot be parsed or evaluated, a file that
// cannot be written: the message is German and names what is wrong.
class EReportError : public std::runtime_error
{
public:
  explicit EReportError(const QString& message) : std::runtime_error(message.toStdString()), fMessage(message) {}
  const QString& Message() const { return fMessage; }

private:
  QString fMessage;
};

struct TReportPageSetup
{
  QSizeF Size{210.0, 297.0}; // portrait size in mm (A4 or A5)
  bool Landscape = false;
  double Left = 10.0, Top = 10.0, Right = 10.0, Bottom = 10.0;

  double Width() const { return Landscape ? Size.height() : Size.width(); }
  double Height() const { return Landscape ? Size.width() : Size.height(); }
};

enum class TReportObjectKind { Text, Line, Rect, Image };
enum class TReportHAlign { Left, Center, Right, Justify };
enum class TReportVAlign { Top, Center, Bottom };

struct TReportFont
{
  QString Family = QStringLiteral("Arial"); // the name the template stores; mapped when drawn
  double Size = 10.0;                       // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
};

struct TReportObject
{
  TReportObjectKind Kind = TReportObjectKind::Text;
  QString Name;
  double Left = 0, Top = 0, Width = 0, Height = 0; // mm, relative to the band
  QString Visible;                                 // expression; empty: always
  // text
  QString Text; // literal text with [expressions]
  QString Format;
  bool English = false; // display format in English instead of German
  TReportFont Font;
  QColor Color = Qt::black;
  TReportHAlign HAlign = TReportHAlign::Left;
  TReportVAlign VAlign = TReportVAlign::Top;
  bool WordWrap = true;
  bool Stretch = false;
  // frame: a combination of the sides l, t, r, b; the line width in mm
  QString Frame;
  double LineWidth = 0.2;
  QColor Fill; // invalid: no fill
  // image
  QString Field;        // expression giving the image bytes (a bytea field)
  QByteArray ImageData; // embedded image
  bool KeepAspect = true;
  // index into its band's Includes when the object came from an included template, else -1: such
  // objects are written back as their <Include>, never as copies
  int IncludeIndex = -1;
  // compiled when the template is read
  std::shared_ptr<const TReportTextTemplate> CompiledText;
  std::shared_ptr<const TReportExpression> CompiledVisible;
  std::shared_ptr<const TReportExpression> CompiledField;
};

enum class TReportBandKind {
  ReportTitle,
  PageHeader,
  MasterData,
  DetailData,
  DetailFooter,
  GroupHeader,
  GroupFooter,
  MasterFooter,
  Summary,
  PageFooter,
  Overlay
};

// <Include name="..." left="..." top="..."/> as the band names it.
struct TReportInclude
{
  QString Name;
  double Left = 0;
  double Top = 0;
};

struct TReportBand
{
  TReportBandKind Kind = TReportBandKind::MasterData;
  double Height = 0;
  QString Dataset;   // MasterData and DetailData
  QString Condition; // GroupHeader: the expression whose change starts a group
  QString Visible;   // expression; empty: always
  bool KeepTogether = false;
  bool StartNewPage = false;
  // Page and TotalPages count from this band on, as in a document of its own (letters of a run).
  bool ResetPageNumbers = false;
  bool OnFirstPage = true; // PageHeader, PageFooter
  bool OnLastPage = true;  // PageFooter
  QList<TReportObject> Objects;
  QList<TReportInclude> Includes;
  std::shared_ptr<const TReportExpression> CompiledVisible;
  std::shared_ptr<const TReportExpression> CompiledCondition;
};

// The type attribute of a band ("MasterData" ...).
QString ReportBandTypeName(TReportBandKind kind);

struct TReportTemplate
{
  QString Name;
  TReportPageSetup Page;
  QList<TReportBand> Bands;

  // Reads the template; raises EReportError naming the line of the first fault.
  static TReportTemplate Parse(const QByteArray& xml);
  static TReportTemplate Load(const QString& path);

  const TReportBand* Band(TReportBandKind kind) const;
  QList<const TReportBand*> BandsOf(TReportBandKind kind) const;
};
