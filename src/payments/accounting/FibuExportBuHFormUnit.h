#pragma once
// "Fibu Export (Buchhaltungsmodul)": hands settled engagements over to the bookkeeping software. On
// "Neu" it builds the export table (payments/engine/FibuExportBuHTempTable.h) of the engagements not
// exported yet that the page chooses, on "Wiederholen" that of an earlier export; a template of
// folder 800027 then writes the export file. On request the engagements are marked as exported,
// which locks them for editing; product administrators can undo an export.
//
// Marking takes only engagements that are still unmarked: when another workstation marked some of
// the selection meanwhile, nothing is marked and the user is told so.

#include "framework/forms/noxBasisForm.h"

#include <QtCore/QDateTime>

#include <functional>
#include <memory>

namespace Ui {
class FibuExportBuHForm;
}
class TnoxAction;
struct TFibuExportBuHAuswahl;

class TFibuExportBuHForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TFibuExportBuHForm(QWidget* parent = nullptr);
  ~TFibuExportBuHForm() override;

  static const QString kCaption;
  // what stops the export: the unprinted invoice documents it would export, one per line
  static QString UngedrucktMeldung(const QStringList& belege);
  static const QString kKeineDaten;
  static const QString kMarkierenFrage;
  static const QString kNichtAlleMarkiert;

  // ---- state -------------------------------------------------------------------------------
  QDateTime fZeitstempel;
  QString fBeschreibung;
  bool fDirty = false;
  bool fFirst = false;
  int fVerleihID = 0;
  int fFilmID = 0;
  // 1 invoice number, 2 document date, 3 booking date, 4 licence date
  int fModus = 1;
  // The export the last marking recorded, 0 before one.
  int fNeuerExport = 0;
  // The rows the last build made.
  int fZeilen = 0;

  // ---- handlers ----------------------------------------------------------------------------
  void FormShow();
  // "Export": the check of the print queue, the build, the template run and the marking.
  void DruckenClick();
  // "Zurücksetzen": undoes the export selected in the list (product administrators).
  void ExportZurueckButtonClick();
  // "...": the list of invoice numbers for checking.
  void Button1Click();
  void RadioGroupClick();
  void VerleihIDComboBoxExitChange();

  // What the page shown chooses.
  TFibuExportBuHAuswahl Auswahl() const;
  // Builds tmp_FibuExportBuH for the page shown, in one transaction; false after a shown failure.
  bool BuildFibuExportBuH();
  // Marks the engagements of tmp_FibuExportBuH as one new export; false when nothing was marked
  // (a shown failure, or some of them already marked elsewhere).
  bool Markieren();
  // Reads the list of exports again, at export `waehlen` (0: the one selected before).
  void ExportListeLaden(int waehlen = 0);

  // The template run; empty: the query engine's ExecRADO. Returns true when the file was written.
  std::function<bool(int radoQueryID, const QString& titel, const QString& untertitel)> VorlageAusfuehren;

  Ui::FibuExportBuHForm& Controls() const { return *fUi; }
  // The key of the export selected on "Wiederholen", 0 without one.
  int GewaehlterExport() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  bool VorlageLaufen(int radoQueryID);
  void FilmeLaden();

  std::unique_ptr<Ui::FibuExportBuHForm> fUi;
};

// Opens the one export dialog of the program run, modal.
void FibuExportBuHAusfuehren(QWidget* parent);
