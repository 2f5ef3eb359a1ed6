#pragma once
// The four detail pages of the engagement window ("Detail", "Notizen", "Dokumente",
// "e-Transfer/Boxoffice"), the category buttons with their repeat and the change history text.
// The window keeps only a compact list row; on a row change it hands the id here and the pages
// read that engagement in full. The window places the page widgets in its page control and
// connects its "Kategorien" buttons to the category slots.

#include "framework/display/noxDisplayServices.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtSql/QSqlRecord>

#include <memory>

struct TTagesinformation;
class QListWidgetItem;
class QPushButton;
class QWidget;
class TnoxGlobals;

// The days of an imported statement for its weekday labels; for a batch master the days of all
// statements of its batch, added up per date.
QList<TTagesinformation> Tagesinformationen(int abrechnungID, bool istStapelmaster);

class TEinsatzSeiten : public QObject
{
  Q_OBJECT

public:
  // The kind of the last category change that "Wiederholen" repeats.
  enum class TKategorieArt { Keine, Einsatz, Serie };

  TEinsatzSeiten(QWidget* owner, TnoxGlobals& globals);
  ~TEinsatzSeiten() override;

  QWidget* DetailPage() const;
  QWidget* NotizPage() const;
  QWidget* DokumentPage() const;
  QWidget* BoxofficePage() const;

  // The row change of the window for these pages: reads the engagement by its id and fills the
  // detail page, the country block, the surcharges and payments, the cinema's statement, the
  // box-office week and the prolongation state. With `detailDaten` (a page other than the list is
  // active) also the VPF line, the notes, the categories and the documents. An id without a row
  // empties the pages. A database error is shown and leaves the remaining steps undone.
  void ZeigeEinsatz(int einsatzID, bool detailDaten);
  // The engagement shown (0 when none) and its row as read.
  int EinsatzID() const;
  const QSqlRecord& Zeile() const;

  // The chosen row of the surcharge list and of the payment list on the detail page: its key, 0
  // while the list is empty, and the receipt that paid the chosen payment (0 for none). A list
  // stands on its first row when it is read, and again on the row chosen before when the same
  // engagement is read again.
  int AktuelleVerrechnungID() const;
  int AktuelleZahlungID() const;
  int AktuelleZahlungseingangID() const;

  // The change history of the shown engagement from the backup schema; empty when none is shown.
  QString HistoryText() const;
  // "History...": the text above in a new temp file opened with the desktop's program, or
  // "Keine History vorhanden" when no engagement is shown.
  void HistoryAnzeigen();
  // "Dokumente zusammenfassen...": the documents dialog over the engagements of `condition`.
  void DokumenteZusammenfassen(const QString& condition);
  // Opens the stored document of print job `tbDruckID` (the message when it was not printed).
  void DokumentOeffnen(int tbDruckID);
  // Rebuilds the document list of the shown engagement (also after printing).
  void DokumentListeAktualisieren();

  // The remembered category change: its kind, its two statements and the hint of "Wiederholen".
  TKategorieArt LetzteKategorieArt() const { return fKategorieArt; }
  const TKategorieZuordnung& KategorieAenderung() const { return fKategorieAenderung; }

public Q_SLOTS:
  // "Einsatz" / "Serie": the category dialog of the engagement (group 6) or its series (group 7);
  // after OK the change is remembered for "Wiederholen" and the list is refreshed.
  void KategorieEinsatz();
  void KategorieSerie();
  // "Wiederholen": the remembered change on the current engagement or its series.
  void KategorieWiederholen();
  // "Copy ID": EinsatzID + " " + TBAnzeige to the clipboard.
  void CopyID();
  // "Refresh" of the box-office block.
  void BoxofficeRefresh();
  // "In Boxoffice öffnen": the box-office window filtered to the shown engagement.
  void InBoxofficeOeffnen();

Q_SIGNALS:
  // The list must be fetched again (after a category change or its repeat).
  void ListeAktualisieren();
  // "Wiederholen" is enabled with this hint after the first category change.
  void WiederholenGeaendert(bool enabled, const QString& hint);
  // "Filterung wie Boxoffice": the window filters its list as the box-office window does.
  void FilterungWieBoxoffice();
  // The user chose another row of the surcharge or payment list.
  void ListenZeileGewechselt();

private:
  struct TPrivate;
  void KategorieZuordnen(TKategorieArt art);
  void FillDetail();
  void FillNotizen();
  void FillKategorien();
  void FillVPF();
  // The two lists; each stands on the row of the key given, else on its first row.
  void FillVerrechnungen(int verrechnungID, int zahlungID);
  void FillTheaterAbrechnung();
  void FillBoxoffice();
  void FillVerleihAbrechnung();
  void FillProlongiert();
  void DokumentItemAktiviert(QListWidgetItem* item);

  std::unique_ptr<TPrivate> d;
  TnoxGlobals& fGlobals;
  QSqlRecord fZeile;
  int fEinsatzID = 0;
  TKategorieArt fKategorieArt = TKategorieArt::Keine;
  TKategorieZuordnung fKategorieAenderung;
};
