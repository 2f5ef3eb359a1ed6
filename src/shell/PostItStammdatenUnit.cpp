/*
 * Defines the panels that show one master-data record as a small HTML text. Each constructor hands
 * the base class an in-memory copy, a statement on it and a template with <#field> placeholders;
 * the FieldText overrides supply the texts that are not simply a column's value, such as flags,
 * dates, addresses and warnings. The contact panels share one class and one copy and go their own
 * way: SetKey stores which contact to show, ForceResync reads its row, fills the data for the mail
 * and phone glyphs and passes the row on to be shown, and FieldHTML wraps the long values.
 */
#include "shell/PostItStammdatenUnit.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/db/noxGlobalsUnit.h"
#include "shell/PostItTextUnit.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <optional>

namespace {

// The session's copy, or none while there is no session (the panel then shows nothing).
TnoxVirtualTable* Copy(TnoxVirtualTable* TnoxGlobals::*field)
{
  // The copy is looked up once, while a panel is being constructed, so the session must exist
  // before the panels are made; the constructors here do not ask again later.
  return noxGlobals ? noxGlobals->*field : nullptr;
}

// The names in <#...> are those that TFilmPostIt::FieldText compares, so a renamed placeholder
// also needs its case there renamed. The text holds umlauts and is read with fromUtf8.
const char* const kFilmTemplate = "<font face=\"Verdana\" size=8><b>Film</b></font><br>"
                                  "<font face=\"Verdana\" size=10><b><#Kurztitel></b></font><br>"
                                  "<font face=\"Verdana\" size=8>L\u00e4nge:<IND x=\"90\"><#Laenge> min<br>"
                                  "Land:<IND x=\"90\"><#Land><br>"
                                  "Starttermin:<IND x=\"90\"><#Bundesstart><br>"
                                  "Lizenz bis:<IND x=\"90\"><#LizenzBis><br>"
                                  "Feiertagsfrei:<IND x=\"90\"><#Feiertagsfrei><br>"
                                  "FSK:<IND x=\"90\"><#FSKText><br>"
                                  "FFA gemeldet:<IND x=\"90\"><#FFAGemeldet></font>";

// The two counts stand in front of their words, so a town with 3 cinemas reads "3 Theater". Of
// these fields only Einwohner gets a format of its own in TOrtPostIt.
const char* const kOrtTemplate = "<font face=\"Verdana\" size=8><b>Ort</b></font><br>"
                                 "<font face=\"Verdana\" size=10><b><#Ort></b></font><br>"
                                 "<font face=\"Verdana\" size=8><#Verleihland><br>"
                                 "Bezirk:<IND x=\"100\"><#Bezirk><br>"
                                 "Bundesland:<IND x=\"100\"><#Bundesland><br>"
                                 "Einwohner:<IND x=\"100\"><#Einwohner><br>"
                                 "<#AnzahlTheater> Theater<br>"
                                 "<#AnzahlHaeuser> Leinw\u00e4nde</font>";

// ZuBeachten and Adresse are put together from several columns by TTheaterPostIt::FieldText.
// Gesperrt shows here as "Ja" or "Nein" behind its label.
const char* const kTheaterTemplate = "<font face=\"Verdana\" size=8><b>Theater</b></font><br>"
                                     "<font face=\"Verdana\" size=10><b><#Theater></b></font><br>"
                                     "<font face=\"Verdana\" size=8 color=\"clRed\"><b><#ZuBeachten></b></font><br>"
                                     "<font face=\"Verdana\" size=8><#Adresse><br>"
                                     "<br>"
                                     "Zone:<IND x=\"100\"><#Zone><br>"
                                     "Bearbeiter:<IND x=\"100\"><#Bearbeiter><br>"
                                     "VPF:<IND x=\"100\"><#VPFFirma><br>"
                                     "Betr. gesperrt:<IND x=\"100\"><#Gesperrt></font>";

// Features and RZProzent draw on more than one column, and Geschlossen becomes a red warning or
// nothing; DigitalText has no case in THausPostIt::FieldText and goes to the base class.
const char* const kHausTemplate = "<font face=\"Verdana\" size=8><b>Haus</b></font><br>"
                                  "<font face=\"Verdana\" size=10><b><#Haus></b></font><br>"
                                  "<font face=\"Verdana\" size=8 color=\"clRed\"><b><#Geschlossen></b></font><br>"
                                  "<font face=\"Verdana\" size=8>Sitze:<IND x=\"70\"><#Sitze><br>"
                                  "H\u00e4rtefall:<IND x=\"70\"><#Haertefall><br>"
                                  "RZ:<IND x=\"70\"><#RZProzent><br>"
                                  "RP:<IND x=\"70\"><#RP><br>"
                                  "<hr>"
                                  "<#Features><br>"
                                  "<#DigitalText></font>";

// Gesperrt has no label here, unlike in the cinema's template: the operator panel turns it into a
// whole red warning or leaves it empty.
const char* const kBetreiberTemplate = "<font face=\"Verdana\" size=8><b>Betreiber</b></font><br>"
                                       "<font face=\"Verdana\" size=10><b><#Betreiber></b></font><br>"
                                       "<font face=\"Verdana\" size=8><#Kundennummer><br>"
                                       "<font color=\"clRed\"><b><#Gesperrt></b></font><br>"
                                       "<#Adresse></font>";

const char* const kVerleihlandTemplate =
    "<font face=\"Verdana\" size=8><b>Verleihland</b></font><br>"
    "<font face=\"Verdana\" size=10><b><#Verleihland></b></font><br>"
    "<font face=\"Verdana\" size=8>Spielwoche:<IND x=\"100\"><#SpielwocheAnfangText><br>"
    "Orte:<IND x=\"100\"><#AnzahlOrte><br>"
    "Notiz:<br>"
    "<#Notiz></font>";

// Builds the template that the six contact panels share; only the heading differs. The heading
// goes in as markup without escaping, which suits the fixed names of KontaktNamen. The x="45" of
// the value column must stay equal to kKontaktIndent, or wrapped lines would not start below the
// first one.
QString KontaktTemplate(const QString& heading)
{
  return QStringLiteral("<font face=\"Verdana\" size=8><b>") + heading
         + QStringLiteral("</b></font><br>"
                          "<font face=\"Verdana\" size=10><b><#Kontakt></b></font><br>"
                          "<font face=\"Verdana\" size=8>Tel:<IND x=\"45\"><#Tel><br>"
                          "Mobil:<IND x=\"45\"><#Mobiltelefon><br>"
                          "FAX:<IND x=\"45\"><#Fax><br>"
                          "E-Mail:<IND x=\"45\"><#Email><br>"
                          "<br>"
                          "Notiz:<br>"
                          "<#KontaktNotiz></font>");
}

// The names that tell the contact panels apart. They are kept separately because they need not
// agree: the marketing panel is named "Marketingkontakt" but headed "Marketing".
struct TKontaktNamen
{
  // Becomes the object name, under which ForceResync also syncs the contact copy.
  QString Form;
  // Serves as both the panel's name and its info text, so the set-up window lists it and repeats
  // it as the tooltip.
  QString Name;
  QString Ueberschrift;
};

// In the order of TKontaktArt.
const TKontaktNamen& KontaktNamen(TKontaktArt art)
{
  // The position is the enum value, with no check: Marketing is 3 and takes the fourth row. A new
  // kind of contact needs its row at the matching place. Being static, the table outlives the
  // references handed out.
  static const TKontaktNamen namen[] = {
      {QStringLiteral("KonzernKontaktPostIt"), QStringLiteral("Konzernkontakt"), QStringLiteral("Konzernkontakt")},
      {QStringLiteral("BetreiberKontaktPostIt"), QStringLiteral("Betreiberkontakt"),
       QStringLiteral("Betreiberkontakt")},
      {QStringLiteral("BuHKontaktPostIt"), QStringLiteral("Buchhaltungskontakt"), QStringLiteral("Buchhaltungkontakt")},
      {QStringLiteral("MarketingKontaktPostIt"), QStringLiteral("Marketingkontakt"), QStringLiteral("Marketing")},
      {QStringLiteral("TheaterDispoKontaktPostIt"), QStringLiteral("Theater Dispokontakt"),
       QStringLiteral("Dispokontakt")},
      {QStringLiteral("TheaterKontaktPostIt"), QStringLiteral("Theaterkontakt"), QStringLiteral("Theaterkontakt")},
  };
  return namen[std::size_t(art)];
}

// Left edge of wrapped lines, the same as the x="45" in KontaktTemplate.
constexpr int kKontaktIndent = 45;
constexpr int kKontaktFontSize = 10;

} // namespace

// ---- base ---------------------------------------------------------------------------------------

TStammdatenPostIt::TStammdatenPostIt(QWidget* owner, const QString& formName, const QString& name, const QString& info,
                                     TnoxVirtualTable* copy, const QString& copyName, const QString& miniHtml)
    : TPostIt(owner)
{
  setObjectName(formName);
  SetPostItName(name);
  SetPostItInfo(info);
  // The statement names the copy's table without a condition. copyName and copy must belong
  // together, as VirtualFilm and VTFilm do.
  SetVirtualSQL(QStringLiteral("SELECT * FROM ") + copyName);
  SetVirtualTable(copy);
  SetHTMLTemplate(miniHtml);
}

QString TStammdatenPostIt::Text(const QSqlRecord& row, const QString& field)
{
  // A column the row lacks gives an empty text, so a caller need not check for it. The lookup
  // ignores case.
  const int index = row.indexOf(field);
  return index < 0 ? QString() : row.value(index).toString();
}

bool TStammdatenPostIt::Ja(const QSqlRecord& row, const QString& field)
{
  return PostItJa(row.value(field));
}

QString TStammdatenPostIt::JaNein(const QSqlRecord& row, const QString& field)
{
  return Ja(row, field) ? QStringLiteral("Ja") : QStringLiteral("Nein");
}

QString TStammdatenPostIt::Datum(const QSqlRecord& row, const QString& field)
{
  return PostItDatum(row.value(field));
}

QString TStammdatenPostIt::Adresse(const QSqlRecord& row)
{
  // Each part goes through Text, so a missing column simply counts as an empty part.
  return PostItAdresse(Text(row, QStringLiteral("Anschriftzusatz")), Text(row, QStringLiteral("Strasse")),
                       Text(row, QStringLiteral("PLZ")), Text(row, QStringLiteral("Ort")),
                       Text(row, QStringLiteral("Land")));
}

// ---- film, town, cinema, screen, operator, country ----------------------------------------------

TFilmPostIt::TFilmPostIt(QWidget* owner)
    : TStammdatenPostIt(owner, QStringLiteral("FilmPostIt"), QStringLiteral("Film"),
                        QStringLiteral("Titel, L\u00e4nge und Land"), Copy(&TnoxGlobals::VTFilm),
                        QStringLiteral("VirtualFilm"), QString::fromUtf8(kFilmTemplate))
{}

QString TFilmPostIt::FieldText(const QSqlRecord& row, const QString& field) const
{
  // Names are compared without regard to case, so the template's spelling need not match the
  // column's exactly.
  if (field.compare(QLatin1String("Feiertagsfrei"), Qt::CaseInsensitive) == 0
      || field.compare(QLatin1String("FFAGemeldet"), Qt::CaseInsensitive) == 0)
    return JaNein(row, field);
  if (field.compare(QLatin1String("Bundesstart"), Qt::CaseInsensitive) == 0
      || field.compare(QLatin1String("LizenzBis"), Qt::CaseInsensitive) == 0)
    return Datum(row, field);
  return TPostIt::FieldText(row, field);
}

TOrtPostIt::TOrtPostIt(QWidget* owner)
    : TStammdatenPostIt(owner, QStringLiteral("OrtPostIt"), QStringLiteral("Ort"),
                        QStringLiteral("Name, Bundesland, Einwohner"), Copy(&TnoxGlobals::VTOrt),
                        QStringLiteral("VirtualOrt"), QString::fromUtf8(kOrtTemplate))
{}

QString TOrtPostIt::FieldText(const QSqlRecord& row, const QString& field) const
{
  // The pattern groups the thousands and keeps one digit, so that zero still shows as 0.
  if (field.compare(QLatin1String("Einwohner"), Qt::CaseInsensitive) == 0)
    return PostItZahl(row.value(field), QStringLiteral("#,##0"));
  return TPostIt::FieldText(row, field);
}

TTheaterPostIt::TTheaterPostIt(QWidget* owner)
    : TStammdatenPostIt(owner, QStringLiteral("TheaterPostIt"), QStringLiteral("Theater"),
                        QStringLiteral("Theater,Zone,Geschlossen,Lieferstop"), Copy(&TnoxGlobals::VTTheater),
                        QStringLiteral("VirtualTheater"), QString::fromUtf8(kTheaterTemplate))
{}

QString TTheaterPostIt::FieldText(const QSqlRecord& row, const QString& field) const
{
  const auto is = [&field](const char* name) { return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
  // Not read as a column of its own: the warning comes from the three flags for prepayment,
  // delivery stop and closure.
  if (is("ZuBeachten"))
    return TheaterZuBeachten(Ja(row, QStringLiteral("Vorkasse")), Ja(row, QStringLiteral("Liefersperre")),
                             Ja(row, QStringLiteral("Geschlossen")));
  if (is("Adresse"))
    return Adresse(row);
  // An ID of 0 means no name, even if the column holds a text; a NULL or missing ID also counts as
  // 0.
  if (is("Bearbeiter"))
    return row.value(QStringLiteral("BearbeiterID")).toInt() != 0 ? Text(row, field) : QString();
  // Stricter than the case above: an ID of -1 would still show the name in Bearbeiter, but here it
  // gives "-", as do 0 and NULL.
  if (is("VPFFirma"))
    return row.value(QStringLiteral("VPFFirmaID")).toInt() > 0 ? Text(row, field) : QStringLiteral("-");
  if (is("Gesperrt"))
    return JaNein(row, field);
  return TPostIt::FieldText(row, field);
}

THausPostIt::THausPostIt(QWidget* owner)
    : TStammdatenPostIt(owner, QStringLiteral("HausPostIt"), QStringLiteral("Haus"), QStringLiteral("Haus"),
                        Copy(&TnoxGlobals::VTHaus), QStringLiteral("VirtualHaus"), QString::fromUtf8(kHausTemplate))
{}

QString THausPostIt::FieldText(const QSqlRecord& row, const QString& field) const
{
  const auto is = [&field](const char* name) { return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
  // Put together from five flags of the row rather than read from a column.
  if (is("Features"))
    return HausFeatures(Ja(row, QStringLiteral("DreiD")), Ja(row, QStringLiteral("Digital")),
                        Ja(row, QStringLiteral("F35mm")), Ja(row, QStringLiteral("DVD")),
                        Ja(row, QStringLiteral("BluRay")));
  // Empty for an open screen, so the red line shows text only when there is something to warn of.
  if (is("Geschlossen"))
    return Ja(row, field) ? QStringLiteral("GESCHLOSSEN!") : QString();
  // Needs both columns, RZProzent and RZ, although the template names only the first.
  if (is("RZProzent"))
    return HausRZText(TnoxDezimal::FromVariant(row.value(field)),
                      TnoxDezimal::FromVariant(row.value(QStringLiteral("RZ"))));
  // Two fixed decimals, so a value of 4.5 keeps its trailing zero.
  if (is("RP"))
    return PostItZahl(row.value(field), QStringLiteral("0.00"));
  return TPostIt::FieldText(row, field);
}

TBetreiberPostIt::TBetreiberPostIt(QWidget* owner)
    : TStammdatenPostIt(owner, QStringLiteral("BetreiberPostIt"), QStringLiteral("Betreiber"),
                        QStringLiteral("Betreiber, Fon/Fax/E-Mail"), Copy(&TnoxGlobals::VTBetreiber),
                        QStringLiteral("VirtualBetreiber"), QString::fromUtf8(kBetreiberTemplate))
{}

QString TBetreiberPostIt::FieldText(const QSqlRecord& row, const QString& field) const
{
  // Only a blocked operator gets a text; otherwise the red line stays empty.
  if (field.compare(QLatin1String("Gesperrt"), Qt::CaseInsensitive) == 0)
    return Ja(row, field) ? QStringLiteral("GESPERRT!") : QString();
  if (field.compare(QLatin1String("Adresse"), Qt::CaseInsensitive) == 0)
    return Adresse(row);
  return TPostIt::FieldText(row, field);
}

// Has no FieldText of its own, so every placeholder of its template is left to the base class.
TVerleihlandPostIt::TVerleihlandPostIt(QWidget* owner)
    : TStammdatenPostIt(owner, QStringLiteral("VerleihlandPostIt"), QStringLiteral("Verleihland"),
                        QStringLiteral("Name. K\u00fcrzel"), Copy(&TnoxGlobals::VTVerleihland),
                        QStringLiteral("VirtualVerleihland"), QString::fromUtf8(kVerleihlandTemplate))
{}

// ---- contacts -----------------------------------------------------------------------------------

TKontaktPostIt::TKontaktPostIt(TKontaktArt art, QWidget* owner)
    : TStammdatenPostIt(owner, KontaktNamen(art).Form, KontaktNamen(art).Name, KontaktNamen(art).Name,
                        Copy(&TnoxGlobals::VTKontakt), QStringLiteral("VirtualKontakt"),
                        KontaktTemplate(KontaktNamen(art).Ueberschrift))
{
  // Only the contact panels switch these two labels on; ForceResync fills the address and numbers
  // that go with them.
  MailLabel()->show();
  TelefonLabel()->show();
}

void TKontaktPostIt::SetKey(TPostItKey key, int value)
{
  // Any other key is dropped before anything is stored or marked.
  if (key != TPostItKey::KontaktID)
    return;
  // Stored before KeyChanged, so that a reload that follows reads the new contact. This is not the
  // record the panel is bound to, which ID() gives.
  fKontaktID = value;
  KeyChanged();
}

void TKontaktPostIt::ForceResync()
{
  // A hidden panel returns before SetDirty(false), so a mark set on it is kept.
  if (!isVisible())
    return;
  // Stays empty without a copy or container, for an unbound panel and when no contact matches; all
  // these cases then take the same path below.
  std::optional<QSqlRecord> row;
  if (TnoxVirtualTable* copy = VirtualTable()) {
    // Synced before the query, so that the row read is up to date.
    copy->Sync(objectName(), false);
    // ID() only decides whether the panel is bound; the row is chosen by fKontaktID. A dispatch
    // panel bound to cinema 12 with contact 345 thus reads the contact with ID 345.
    if (ID() > 0 && copy->Container()) {
      QSqlQuery query = copy->Container()->RunVirtual(QStringLiteral("SELECT * FROM VirtualKontakt WHERE ID = ")
                                                      + QString::number(fKontaktID));
      // The record is copied out, so it stays usable after the query has gone.
      if (query.next())
        row = query.record();
    }
  }
  // Set on every pass, also without a row; otherwise the glyphs would keep the previous contact's
  // data.
  fKontakt = row ? Text(*row, QStringLiteral("Kontakt")) : QString();
  fMailTo = row ? Text(*row, QStringLiteral("eMail")) : QString();
  // With a row the separator is always there, so two empty numbers give "|"; without a row the
  // text is empty.
  fTelefonNumbers =
      row ? Text(*row, QStringLiteral("Tel")) + QLatin1Char('|') + Text(*row, QStringLiteral("Mobiltelefon"))
          : QString();
  SetDirty(false);
  // The pointer leads to a local record and holds only during this call; nullptr stands for no
  // contact.
  ShowRecord(row ? &*row : nullptr);
}

QString TKontaktPostIt::FieldHTML(const QSqlRecord& row, const QString& field) const
{
  // Names are matched without regard to case, so the template's "Email" finds "eMail" here. A
  // field not listed is left to the base class unwrapped.
  static const QStringList wrapped = {QStringLiteral("Tel"), QStringLiteral("Fax"), QStringLiteral("eMail"),
                                      QStringLiteral("Mobiltelefon")};
  if (!wrapped.contains(field, Qt::CaseInsensitive))
    return TStammdatenPostIt::FieldHTML(row, field);
  // wrapped on the raw text, so that each character is measured as it shows; then each line escaped
  const QString breakText = QStringLiteral("<br><IND X=\"%1\">").arg(kKontaktIndent);
  // The split works only if breakText is exactly the break that LineBreakText inserts for this
  // indent. If the two differed, the breaks would stay inside a line and be escaped into visible
  // text.
  const QStringList lines = LineBreakText(FieldText(row, field), QStringLiteral("Segoe UI"), kKontaktIndent,
                                          InfoHTMLDBText()->width(), kKontaktFontSize)
                                .split(breakText);
  QStringList escaped;
  // Escaping comes after measuring: "A&B" is measured as 3 characters, not as the 7 of "A&amp;B".
  for (const QString& line : lines)
    escaped << EscapedText(line);
  // The breaks go back in unescaped, as they must act as markup; three lines get two breaks, and a
  // single line gets none.
  return escaped.join(breakText);
}
