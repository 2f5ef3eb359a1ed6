#pragma once
// What the invoice register reaches of the documents area and of the engagement window, which other
// areas build: the session table of the register's invoices, the template and renderer of a print
// job's document, the joining of PDF files, the print-job window, and the engagement window with
// its filter for an invoice. The program sets the members at start; until then the register says
// "Diese Funktion ist noch nicht verfügbar." and changes nothing.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class QWidget;

struct TRechnungServices
{
  // Builds tmp_Rechnung: every column of qryRechnung for the condition (" WHERE ..." or empty)
  // and Storniert. Database errors are raised.
  std::function<void(const QString& sqlWhere)> TempTabelleErstellen;
  // The print-job template of a kind of document (the job's Art) and a distribution country; 0
  // when there is none.
  std::function<int(int art, int verleihlandID)> Vorlage;
  // Renders template `vorlageID` for the statement `sql` into `datei`. Raises with the reason.
  std::function<void(int vorlageID, const QString& datei, const QString& sql)> Rendern;
  // Joins the PDF files, in list order, into `ziel`. Raises with the reason.
  std::function<void(const QString& ziel, const QStringList& dateien)> PDFsZusammenfuegen;
  // The print-job window, modal, on the engagement (0 for none).
  std::function<void(int einsatzID, QWidget* parent)> Drucken;
  // Opens the engagement window (or brings it to the front) and lists the invoice's engagement
  // there; false when it lists none.
  std::function<bool(int einsatzID)> EinsatzAnzeigen;
};

// The services in use; members are empty until the program sets them.
TRechnungServices& RechnungServices();

// Tells the user "Diese Funktion ist noch nicht verfügbar.".
void RechnungFunktionNichtVerfuegbar();
