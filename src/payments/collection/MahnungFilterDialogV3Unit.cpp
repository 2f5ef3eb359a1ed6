/*
 * Lets the user set up a dunning run or account statement and starts it. The constructor fills the
 * pick lists, each show refreshes the group and operator lists and applies a preset operator, and
 * the print button copies the controls into one options record for MahnungLaufen. The chosen group
 * narrows the operator list, and the credit kind switches the level raise and the print jobs off.
 * The run's result record then decides which messages appear and whether a PDF is opened.
 */
#include "payments/collection/MahnungFilterDialogV3Unit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEnterKey.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxKunden.h"
#include "masterdata/VerleihFilmFrame.h"
#include "payments/accounting/AbrechnungenBuHDruck.h"
#include "shell/ShellFunctionsUnit.h"

#include "ui_MahnungFilterDialogV3.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QScopeGuard>

#include <algorithm>

namespace {

// KonzernID breaks ties, so groups of the same name keep a fixed order from one fill to the next.
const QString kMahnungKonzernSQL = QStringLiteral(
    "SELECT KonzernID AS ID, Konzern AS Bezeichnung FROM VirtualKonzern  ORDER BY Konzern COLLATE noxCOLLATION "
    ",KonzernID");
// Deliberately ends before WHERE and ORDER BY, which the users of this text append. The trailing
// space is needed, because BetreiberFuellen adds "WHERE" without one.
const QString kMahnungBetreiberSQL =
    QStringLiteral("SELECT BetreiberID ID, BetreiberMitAdresse Bezeichnung FROM VirtualBetreiber ");
const QString kMahnungVerleihlandSQL = QStringLiteral(
    " SELECT VerleihlandID AS ID, Verleihland AS Bezeichnung FROM VirtualVerleihland  WHERE AnzahlOrte > 0 "
    " ORDER BY Verleihland");

// The chosen key; -1 for "<keine Auswahl>" (the first entry), so that a key 0 can be chosen too.
int Gewaehlt(const QComboBox* liste)
{
  // Index 0 is the entry for no choice and -1 an empty box; both give -1. A key 0 at index 3 comes
  // back as 0, so callers must test for >= 0 and not for > 0.
  return liste->currentIndex() > 0 ? liste->currentData().toInt() : -1;
}

} // namespace

TMahnungFilterDialogV3::TMahnungFilterDialogV3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fUi(std::make_unique<Ui::MahnungFilterDialogV3>())
{
  fUi->setupUi(this);
  HandbuchHilfeknopf(this);
  Ui::MahnungFilterDialogV3& ui = *fUi;
  BuHBeschriftungenAusrichten(
      ui.VerleihFilmFrame, {ui.KonzernLabel, ui.BetreiberLabel, ui.VerleihlandLabel, ui.DatumLabel, ui.FormularLabel});
  ui.ArtRadioGroup->SetItemIndex(0);
  ui.DateTimePicker->setDate(QDate::currentDate());
  const int kunde = noxGlobals ? noxGlobals->noxKundennummer() : 0;
  if (kunde == kKundeKinoweltSued || kunde == kKundeRheinfilm)
    ui.VerleihFilmFrame->VerleihIDComboBox()->SetShowNoSelection(false);
  // The lists are filled before the connects below, so this first fill does not trigger
  // BetreiberFuellen.
  RunStep([&] {
    BuHListeVorbereiten(ui.KonzernComboBox, noxGlobals->VTKonzern, kMahnungKonzernSQL);
    BuHListeVorbereiten(ui.BetreiberComboBox, noxGlobals->VTBetreiber,
                        kMahnungBetreiberSQL + QStringLiteral(" ORDER BY Bezeichnung COLLATE noxCOLLATION "));
    BuHListeVorbereiten(ui.VerleihlandComboBox, noxGlobals->VTVerleihland, kMahnungVerleihlandSQL);
    // Country groups share the box with the real countries, and Auswahl passes either on as
    // VerleihlandKey. A group key must therefore differ from every VerleihlandID and from -1,
    // which Gewaehlt uses for no choice. Both loop bounds are included.
    for (int key = kVerleihlandGruppeErste; key <= kVerleihlandGruppeLetzte; ++key)
      ui.VerleihlandComboBox->addItem(VerleihlandGruppeText(key), key);
    ui.VerleihlandComboBox->setCurrentIndex(0);
    VorlagenListeFuellen(ui.FormularComboBox, noxCode(noxRADOOrdner::MahnungenKontoauszuege));
  });
  connect(ui.ReportButton, &QPushButton::clicked, this, [this] { ReportButtonClick(); });
  TnoxEnterKey::Install(*this, *ui.ReportButton, [this] { ReportButtonClick(); });
  connect(ui.SchliessenButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui.KonzernComboBox, &QComboBox::currentIndexChanged, this, [this] { BetreiberFuellen(); });
  connect(ui.ArtRadioGroup, &TnoxRadioGroup::ItemIndexChanged, this, [this](int art) { ArtGeaendert(art); });
}

TMahnungFilterDialogV3::~TMahnungFilterDialogV3() = default;

// Refills the operator box for the chosen group: key 7 gives "WHERE KonzernID = 7", while -1 lists
// the operators of all groups. The key is an int turned into digits, so it needs no quoting.
void TMahnungFilterDialogV3::BetreiberFuellen()
{
  const int konzern = Gewaehlt(fUi->KonzernComboBox);
  QString sql = kMahnungBetreiberSQL;
  if (konzern >= 0)
    sql += QStringLiteral("WHERE KonzernID = ") + QString::number(konzern)
           + QStringLiteral(" ORDER BY Bezeichnung COLLATE noxCOLLATION ,ID");
  else
    sql += QStringLiteral(" ORDER BY Bezeichnung COLLATE noxCOLLATION ");
  RunStep([&] { BuHListeNeuFuellen(fUi->BetreiberComboBox, sql); });
}

void TMahnungFilterDialogV3::ArtGeaendert(int art)
{
  // credits are only listed: no level raise, no stored letters
  const bool guthaben = art == 3;
  // The ticks are cleared as well as disabled, because ReportButtonClick reads isChecked() and a
  // disabled box would still carry its tick into the run.
  if (guthaben) {
    fUi->MahnstufeCheckBox->setChecked(false);
    fUi->DruckjobsCheckBox->setChecked(false);
  }
  // Leaving the credit kind only enables the boxes again; the cleared ticks do not come back.
  fUi->MahnstufeCheckBox->setEnabled(!guthaben);
  fUi->DruckjobsCheckBox->setEnabled(!guthaben);
}

void TMahnungFilterDialogV3::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  Ui::MahnungFilterDialogV3& ui = *fUi;
  RunStep([&] {
    // The download is an optional service, so it is tested before the call.
    if (noxReportServices().DownloadRADOFolder)
      noxReportServices().DownloadRADOFolder(noxCode(noxRADOOrdner::MahnungenKontoauszuege));
    ui.VerleihFilmFrame->Initialize(true);
    BuHListeNeuFuellen(ui.KonzernComboBox, kMahnungKonzernSQL);
    // Must follow the refill of the group box, whose current key it reads, and precede the search
    // for the preset operator below, which needs the finished list.
    BetreiberFuellen();
    if (fBetreiberID > 0) {
      // the account statement of one operator also lists what is not yet due
      const int index = ui.BetreiberComboBox->findData(fBetreiberID);
      // findData gives -1 for an operator that is not in the list, and index 0 is the entry for no
      // choice; neither is selected.
      if (index > 0)
        ui.BetreiberComboBox->setCurrentIndex(index);
      ui.MS0CheckBox->setChecked(true);
      fBetreiberID = 0;
    }
    ui.DateTimePicker->setDate(QDate::currentDate());
    ui.DruckjobsCheckBox->setVisible(true);
    ui.VerleihFilmFrame->SetFocus();
  });
}

// The empty values differ by field: group and country keep -1 for no choice, while the operator
// uses 0, since max(0, -1) is 0. A kind group without a selection counts as kind 0.
TMahnungAuswahl TMahnungFilterDialogV3::Auswahl() const
{
  Ui::MahnungFilterDialogV3& ui = *fUi;
  TMahnungAuswahl a;
  a.Art = std::max(0, ui.ArtRadioGroup->ItemIndex());
  a.NichtFaellige = ui.MS0CheckBox->isChecked();
  a.FirmaID = ui.VerleihFilmFrame->FirmaID();
  a.VerleihID = ui.VerleihFilmFrame->VerleihID();
  a.FilmID = ui.VerleihFilmFrame->FilmID();
  a.KonzernID = Gewaehlt(ui.KonzernComboBox);
  a.BetreiberID = std::max(0, Gewaehlt(ui.BetreiberComboBox));
  a.VerleihlandKey = Gewaehlt(ui.VerleihlandComboBox);
  return a;
}

// The run blocks the event loop, so the text would not be painted without processEvents. This also
// lets user input through in the middle of a run.
void TMahnungFilterDialogV3::Status(const QString& text)
{
  fUi->Panel->setText(text);
  QCoreApplication::processEvents();
}

// Reads every setting before the run starts, so changes to the controls during the run do not
// affect it.
bool TMahnungFilterDialogV3::ReportButtonClick()
{
  Ui::MahnungFilterDialogV3& ui = *fUi;
  TMahnungLaufOptionen o;
  o.Auswahl = Auswahl();
  o.ZahlungenBis = ui.DateTimePicker->date();
  o.MahnstufeErhoehen = ui.MahnstufeCheckBox->isChecked();
  o.Zeitraum14 = ui.MahnstufeZeitraumCheckBox->isChecked();
  o.Druckjobs = ui.DruckjobsCheckBox->isChecked();
  // An empty template list has index -1 and gives template 0.
  o.VorlageID = ui.FormularComboBox->currentIndex() < 0 ? 0 : ui.FormularComboBox->currentData().toInt();
  o.Status = [this](const QString& text) { Status(text); };
  // Built from the same selection record the run receives, so SQLWhere() matches the run last
  // started.
  fSQLWhere = BuildMahnungSQL(o.Auswahl);
  // every run ends alike, also after an error or an empty selection: a second run raises levels
  // only when the user asks again
  const auto ende = qScopeGuard([&ui] {
    ui.ReportButton->setEnabled(true);
    ui.SchliessenButton->setEnabled(true);
    ui.MahnstufeCheckBox->setChecked(false);
    ui.MahnstufeZeitraumCheckBox->setEnabled(true);
    ui.Panel->clear();
  });
  // Status processes events during the run; with the buttons enabled, a click could start a second
  // run inside this one.
  ui.ReportButton->setEnabled(false);
  ui.SchliessenButton->setEnabled(false);
  TMahnungLaufErgebnis ergebnis;
  if (!RunStep([&] { ergebnis = MahnungLaufen(*noxGlobals, o); }))
    return false;
  // Comes before the test for zero rows, because a run can be empty just because its candidates
  // are all named here. In that case the general "nothing found" message below is left out.
  if (!ergebnis.OhneForderung.isEmpty())
    noxFormServices().ShowMessage(MahnungOhneForderungText(ergebnis.OhneForderung));
  if (ergebnis.Zeilen == 0) {
    if (ergebnis.OhneForderung.isEmpty())
      noxFormServices().ShowMessage(QStringLiteral("Keine Datensätze für Mahnung gefunden"));
    return false;
  }
  if (!ergebnis.Uebersprungen.isEmpty())
    noxFormServices().ShowMessage(MahnungUebersprungenText(ergebnis.Uebersprungen));
  if (!ergebnis.NichtErhoeht.isEmpty())
    noxFormServices().ShowMessage(MahnstufenNichtErhoehtText(ergebnis.NichtErhoeht));
  if (!ergebnis.PdfDatei.isEmpty())
    ShowPDF(ergebnis.PdfDatei);
  // A run that only stored print jobs has no PDF but still counts as success.
  return !ergebnis.PdfDatei.isEmpty() || ergebnis.Druckjobs > 0;
}

// The operator must be set before exec(), because showEvent takes it over and resets it.
void MahnungFilterDialogZeigen(int betreiberID, QWidget* parent)
{
  TMahnungFilterDialogV3 dialog(parent);
  dialog.SetBetreiberID(betreiberID);
  dialog.exec();
}
