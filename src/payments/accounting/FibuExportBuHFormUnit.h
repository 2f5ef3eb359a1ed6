#pragma once
// "Fibu Export (Buchhaltungsmodul)": hands settled engagements over to the bookkeeping software. On
// "Neu" it selects the engagements not exported yet (by invoice number, document date, booking date
// or licence date, optionally of one distributor and film), stamps their journal lines and builds
// tmp_FibuExportBuH, one row per engagement with the journal's amounts, the VAT split, operator data,
// cost centres and accounts; on "Wiederholen" it builds the table again for an earlier export,
// without new stamps. A template of folder 800027 then writes the export file. On request the
// engagements are marked as exported (FibuExport record, Einsatz.FibuExportID), which locks them for
// editing; product administrators can undo an export.
//
// The amounts keep the journal's sign: VerrechnungNetto/-Brutto are the settlement items as stored
// (a cinema deduction positive, interest and surcharges negative), and the invoice subtracts them:
// RechnungsbetragBrutto = (film rent + side revenues net) × (1 + rate) − VerrechnungBrutto, which is
// the engagement's invoice amount; the VAT split does the same per rate.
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

class TFibuExportBuHForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TFibuExportBuHForm(QWidget* parent = nullptr);
  ~TFibuExportBuHForm() override;

  static const QString kCaption;
  static const QString kUngedruckt;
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
