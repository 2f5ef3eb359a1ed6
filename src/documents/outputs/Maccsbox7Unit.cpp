// The maccsbox7 booking files: the bookings of the virtual-print-fee export for cinemas whose
// box-office system reads this format, one XML file per distributor code, all packed into one ZIP
// archive beside them. The rows come sorted by distributor code, title, booking year, number and
// week; consecutive rows of one booking year and number form one contract.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/outputs/XMLDataUnit.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/archive/ZipArchive.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QSettings>
#include <QtCore/QXmlStreamWriter>

#include <cmath>
#include <optional>

namespace {

const QString kSchemaPath = QStringLiteral("/xmlschemes/maccsbox7.xsd");

// The columns the files are made of, found by name (without regard to case) before anything is
// written: a missing one fails the export at once.
struct TColumns
{
  int Timestamp, Distributor, Year, Number, Week, Title, Cinema, Screen, Showcode, MediaType, Dimension, Scheme,
      PlayWeek, Start, End, Cancelled, Method, Percent, Amount;

  explicit TColumns(const QSqlRecord& fields)
  {
    auto find = [&fields](const char* name) {
      const int column = fields.indexOf(QLatin1String(name));
      if (column < 0)
        throw ENoxError(QStringLiteral("Die Spalte \"%1\" fehlt in der Abfrage der maccsbox7-Buchungsdateien; es "
                                       "wurde nichts geschrieben.")
                            .arg(QLatin1String(name)));
      return column;
    };
    Timestamp = find("timestamp");
    Distributor = find("code_external_distributor");
    Year = find("booking_year");
    Number = find("booking_no");
    Week = find("booking_week");
    Title = find("code_edi_title");
    Cinema = find("code_ffa_cinema");
    Screen = find("code_ffa_screen");
    Showcode = find("showcode");
    MediaType = find("media_type");
    Dimension = find("dimension");
    Scheme = find("vpf_booking_scheme");
    PlayWeek = find("play_week");
    Start = find("start_play_date");
    End = find("end_play_date");
    Cancelled = find("booking_cancelled");
    Method = find("film_rental_method");
    Percent = find("frm_perc");
    Amount = find("frm_amount");
  }
};

// Reads the values of one row by kind; a value that is not of its kind fails with the column's name.
class TRow
{
public:
  explicit TRow(const QSqlRecord& row) : fRow(row) {}

  QString Text(int column) const { return fRow.value(column).toString(); }

  // A whole number; text must hold one, a fraction is refused. NULL reads as 0 for the codes a
  // cinema may lack, but the distributor, booking year and number say where a booking goes: there
  // NULL is refused.
  qint64 Integer(int column, bool required = false) const
  {
    const QVariant value = fRow.value(column);
    if (value.isNull() && required)
      Missing(column);
    if (value.isNull())
      return 0;
    bool ok = false;
    qint64 number = 0;
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      const double real = value.toDouble();
      ok = std::abs(real) < 9e18 && real == std::trunc(real);
      number = static_cast<qint64>(real);
      break;
    }
    case QMetaType::QString: number = value.toString().trimmed().toLongLong(&ok); break;
    default:
      if (value.metaType().id() != QMetaType::QDate && value.metaType().id() != QMetaType::QDateTime)
        number = value.toLongLong(&ok);
    }
    if (!ok)
      Refuse(column, QStringLiteral("keine ganze Zahl"));
    return number;
  }

  // A date; NULL and what is no date are refused.
  QDate Date(int column) const
  {
    const QVariant value = fRow.value(column);
    QDate date;
    if (value.isNull())
      Missing(column);
    if (value.metaType().id() == QMetaType::QDate)
      date = value.toDate();
    else if (value.metaType().id() == QMetaType::QDateTime)
      date = value.toDateTime().date();
    else
      date = QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
    if (!date.isValid())
      Refuse(column, QStringLiteral("kein Datum"));
    return date;
  }

  QDateTime Moment(int column) const
  {
    const QVariant value = fRow.value(column);
    QDateTime moment;
    if (value.isNull())
      Missing(column);
    if (value.metaType().id() == QMetaType::QDateTime)
      moment = value.toDateTime();
    else if (value.metaType().id() == QMetaType::QDate)
      moment = value.toDate().startOfDay();
    else
      moment = QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
    if (!moment.isValid())
      Refuse(column, QStringLiteral("kein Zeitpunkt"));
    return moment;
  }

  // The value × 10^power rounded to a whole number, half away from zero, computed on the decimal
  // value itself (0.475 gives 4750 for power 4); NULL reads as 0.
  QString Scaled(int column, int power) const
  {
    try {
      return TnoxDezimal::FromVariant(fRow.value(column)).Shifted(power).AtStellen(0).ToText();
    } catch (const ENoxError&) {
      Refuse(column, QStringLiteral("keine Zahl"));
    }
  }

private:
  [[noreturn]] void Missing(int column) const
  {
    throw ENoxError(QStringLiteral("Die Spalte \"%1\" ist in einer Zeile leer; die maccsbox7-Buchungsdateien wurden "
                                   "nicht vollständig geschrieben.")
                        .arg(fRow.fieldName(column)));
  }
  [[noreturn]] void Refuse(int column, const QString& what) const
  {
    throw ENoxError(QStringLiteral("Der Wert \"%1\" der Spalte \"%2\" ist %3; die maccsbox7-Buchungsdateien wurden "
                                   "nicht vollständig geschrieben.")
                        .arg(fRow.value(column).toString(), fRow.fieldName(column), what));
  }
  const QSqlRecord& fRow;
};

// Digits with leading zeros to `width`, the sign before them: FormatFloat("00", -5) is "-05".
QString Padded(qint64 value, int width)
{
  const QString digits = QString::number(value < 0 ? -value : value).rightJustified(width, u'0');
  return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString DateDigits(const QDate& date)
{
  return date.toString(QStringLiteral("yyyyMMdd"));
}

// One booking file in the making.
class TBookingFile
{
public:
  TBookingFile(qint64 code, const QString& codeText, const QDateTime& stamp) : fCode(code), fXml(&fBytes)
  {
    fXml.setAutoFormatting(true);
    fXml.setAutoFormattingIndent(2);
    fXml.writeStartDocument();
    fXml.writeStartElement(QStringLiteral("booking_file"));
    fXml.writeAttribute(QStringLiteral("xsi:noNamespaceSchemaLocation"), TXMLData::Maccsbox7SchemaLocation());
    fXml.writeAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    fXml.writeTextElement(QStringLiteral("file_interface_version"), QStringLiteral("7"));
    fXml.writeTextElement(QStringLiteral("file_content_type"), QStringLiteral("BOOKING"));
    fXml.writeTextElement(QStringLiteral("file_creation_date"), DateDigits(stamp.date()));
    fXml.writeTextElement(QStringLiteral("file_creation_time"), stamp.time().toString(QStringLiteral("HHmm")));
    fXml.writeStartElement(QStringLiteral("booking_distributor"));
    fXml.writeTextElement(QStringLiteral("code_external_distributor"), XMLCharacters(codeText));
  }

  qint64 Code() const { return fCode; }

  // Adds the row's booking, in a new contract unless it continues the current one. Each file
  // starts without contract, so a first row equal to the previous file's last contract still
  // opens a contract of its own here.
  void Add(const TRow& row, const TColumns& c)
  {
    const qint64 year = row.Integer(c.Year, true);
    const qint64 number = row.Integer(c.Number, true);
    if (!fContract || fContract->first != year || fContract->second != number) {
      if (fContract)
        fXml.writeEndElement();
      fContract = std::make_pair(year, number);
      fXml.writeStartElement(QStringLiteral("booking_contract"));
      fXml.writeTextElement(QStringLiteral("code_contract"), Padded(year - 2000, 2) + Padded(number, 6));
    }
    fXml.writeStartElement(QStringLiteral("booking"));
    Element(QStringLiteral("no_period"), row.Text(c.Week));
    Element(QStringLiteral("code_external_title"), row.Text(c.Title));
    Element(QStringLiteral("code_external_cinema"), row.Text(c.Cinema));
    Element(QStringLiteral("code_external_screen"),
            Padded(row.Integer(c.Cinema), 4) + Padded(row.Integer(c.Screen), 2));
    Element(QStringLiteral("showcode"), Padded(row.Integer(c.Showcode), 2));
    Element(QStringLiteral("media_type"), Padded(row.Integer(c.MediaType), 2));
    Element(QStringLiteral("digital_projection_type"), QStringLiteral("00"));
    Element(QStringLiteral("dimension"), Padded(row.Integer(c.Dimension), 2));
    Element(QStringLiteral("language_version"), QString());
    Element(QStringLiteral("play_week"), DateDigits(row.Date(c.PlayWeek)));
    Element(QStringLiteral("booking_status"),
            row.Integer(c.Cancelled) != 0 ? QStringLiteral("130") : QStringLiteral("023"));
    Element(QStringLiteral("start_play_date"), DateDigits(row.Date(c.Start)));
    Element(QStringLiteral("end_play_date"), DateDigits(row.Date(c.End)));
    Element(QStringLiteral("film_rental_method"), row.Text(c.Method));
    Element(QStringLiteral("frm_perc"), row.Scaled(c.Percent, 4));
    Element(QStringLiteral("frm_amount"), row.Scaled(c.Amount, 2));
    Element(QStringLiteral("frm_amount_capita"), QStringLiteral("0"));
    Element(QStringLiteral("vpf_booking_scheme"), Padded(row.Integer(c.Scheme), 2));
    fXml.writeEndElement();
  }

  QByteArray Finish()
  {
    if (fContract)
      fXml.writeEndElement();
    fXml.writeEndElement(); // booking_distributor
    fXml.writeEndDocument();
    return fBytes;
  }

private:
  void Element(const QString& name, const QString& text)
  {
    fXml.writeStartElement(name);
    if (!text.isEmpty())
      fXml.writeCharacters(XMLCharacters(text));
    fXml.writeEndElement();
  }

  qint64 fCode;
  QByteArray fBytes;
  QXmlStreamWriter fXml;
  std::optional<std::pair<qint64, qint64>> fContract;
};

} // namespace

QString TXMLData::Maccsbox7SchemaLocation()
{
  QString host = ProgramSettings().value(kMaccsbox7SchemaHostKey).toString().trimmed();
  if (host.isEmpty())
    host = kMaccsbox7DefaultSchemaHost;
  while (host.endsWith(QLatin1Char('/')))
    host.chop(1);
  return (host.contains(QStringLiteral("://")) ? host : QStringLiteral("http://") + host) + kSchemaPath;
}

void TXMLData::ExportMaccsbox7(const QString& OutFilename)
{
  const TGRIMExportRows& rows = TGRIMData::Instance().RADOExportQuery();
  if (!rows.Active)
    throw ENoxError(QStringLiteral("Die Exportabfrage ist nicht geöffnet; es wurde nichts geschrieben."));
  const TColumns columns(rows.Fields);
  if (rows.Rows.isEmpty())
    throw ENoxError(QStringLiteral("Die Abfrage der maccsbox7-Buchungsdateien liefert keine Zeilen; es wurde nichts "
                                   "geschrieben."));
  const QDateTime stamp = TRow(rows.Rows.first()).Moment(columns.Timestamp);
  const QFileInfo out(OutFilename);
  const QDir folder = out.dir();
  TZipWriter archive(folder.filePath(out.completeBaseName() + QStringLiteral(".zip")));
  QSet<qint64> written;
  std::optional<TBookingFile> file;
  auto save = [&] {
    const QString name = QStringLiteral("booking_") + QString::number(file->Code()) + QLatin1Char('_')
                         + stamp.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".xml");
    const QByteArray bytes = file->Finish();
    WriteXMLFile(folder.filePath(name), bytes);
    archive.Add(name, bytes);
    written.insert(file->Code());
  };
  for (const QSqlRecord& record : rows.Rows) {
    const TRow row(record);
    const qint64 code = row.Integer(columns.Distributor, true);
    if (!file || file->Code() != code) {
      if (file)
        save();
      // a second file of one code would replace the first one's bookings
      if (written.contains(code))
        throw ENoxError(QStringLiteral("Die Zeilen der maccsbox7-Buchungsdateien sind nicht nach dem Verleihercode "
                                       "sortiert: %1 kommt getrennt ein zweites Mal vor; das Archiv wurde nicht "
                                       "geschrieben.")
                            .arg(code));
      file.emplace(code, row.Text(columns.Distributor), stamp);
    }
    file->Add(row, columns);
  }
  save();
  archive.Commit();
}
