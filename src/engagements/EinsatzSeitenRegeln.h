#pragma once
// What the detail pages of the engagement window write into their HTML labels, as pure functions
// of the values read: the notes in their long and short form, the settlement notes, the
// categories, the documents notice, the cinema's statement week and the box-office week, the
// country block and the VPF line.

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <array>

class QSqlRecord;

// The note texts of one engagement: from the notes view (Notiz, Ruecknotiz, Boxofficenotiz,
// Abrechnungnotiz, Seriennotiz), from the engagement row (Versandnotiz1, InfoText) and the first
// watchdog message, which only administrators see.
struct TEinsatzNotizQuellen
{
  QString Notiz;
  QString Versandnotiz1;
  QString Ruecknotiz;
  QString Boxofficenotiz;
  QString Abrechnungnotiz;
  QString Seriennotiz;
  QString InfoText;
  QString Watchdog;
  bool Administrator = false;
};

struct TEinsatzNotizTexte
{
  QString Lang; // the notes page
  QString Kurz; // the detail page
};

// Each non-empty note under its bold heading, in the fixed order; "<br/>" in a note becomes CR LF
// (the watchdog message stays as it is).
TEinsatzNotizTexte EinsatzNotizen(const TEinsatzNotizQuellen& quellen);

// The settlement-notes label: the settlement error, the settlement note on one line and the
// computed discount, each followed by "<br/>".
QString AbrechnungNotizText(int abrechnungfehlerID, const QString& abrechnungFehler, const QString& abrechnungnotiz,
                            const QVariant& skontoberechnet);

// The categories label: the heading, the series' categories (with "<br/>") and the engagement's.
QString KategorienText(const QString& serienKategorien, const QString& einsatzKategorien);

// The notice above the document list, "[JAHR]" replaced by the year before `heute`.
QString DokumentHinweisText(const QDate& heute);

// One day of an imported cinema statement.
struct TTagesinformation
{
  QDate Datum;
  QVariant Besucher;
  QVariant Kasse;
  QVariant Vorstellungen;
};

// The seven weekday labels (Monday first) and the total label of a statement block.
struct TWochenLabels
{
  std::array<QString, 7> Tage;
  QString Gesamt;
};

// Only the weekday headings and an empty total: the block of an engagement without a statement.
TWochenLabels LeereTheaterWoche();
// The statement's days in their weekday labels and their totals in the total label.
TWochenLabels TheaterWoche(const QList<TTagesinformation>& tage);

// The box-office week of a qryBoxoffice row: labels Monday first, each with its day's visitors,
// takings and error flag.
std::array<QString, 7> BoxofficeWoche(const QSqlRecord& boxoffice);

// The country block of the detail page by VerleihlandID: Germany (also 0), Austria, or the one
// lump of cinema taxes.
enum class TLaenderBlock { Deutschland, Oesterreich, Abzuege };
TLaenderBlock LaenderBlock(int verleihlandID);

// The distributor's settlement figures are hidden for the legacy TBStatus 0, 1 and 3.
bool VerleihAbrechnungSichtbar(int tbStatus);

// "Prolongiert", "" or "Abgeschlossen" from the prolongation state and the closed flag.
QString EinsatzInfoText(const QVariant& prolongiert, bool abgeschlossen);

// The VPF line: company and booking scheme for digital versions (FassungTypID 2), otherwise "-".
QString VPFZeile(int fassungTypID, const QString& vpfFirma, const QString& vpfBookingScheme);
