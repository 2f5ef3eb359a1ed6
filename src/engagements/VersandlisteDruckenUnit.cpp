/*
 * Prints or e-mails the dispatch and return lists of film depots. The controls are gathered into a
 * TVersandlisteAuswahl, which VersandlisteSQLWhere turns into the condition behind both the
 * dialog's depot list and the table tmp_Versandliste. Drucken fills that table for the selection,
 * then either runs one preview report or calls ListeErstellen per depot, which refills the table,
 * runs the report and normally stamps the engagements. The table is shared state: stamping marks
 * whatever it holds, so it has to happen before the next refill. Modus decides the view, the
 * template folder and the visible controls.
 */
#include "engagements/VersandlisteDruckenUnit.h"

#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/ProtokollClassUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxBasisMsgDialogForm.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxMessageDialogUnit.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellFunctionsUnit.h"

#include "framework/util/noxKunden.h"
#include "ui_VersandlisteFilterDialogV4.h"

#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QSettings>
#include <QtSql/QSqlQuery>

#include <utility>
#include <vector>

namespace {

const QString kKeineVersandDaten = QStringLiteral("Es wurden keine Daten für die Auswahl gefunden.");
const QString kAlleFilmlager = QStringLiteral("<alle Filmlager>");
const QString kAlleFilmlagerSQL =
    QStringLiteral("SELECT FilmlagerID AS ID, Filmlager AS Bezeichnung FROM Filmlager ORDER BY Filmlager");
// %1 takes an optional WHERE on FassungTypID or nothing. Grouping folds versions with the same
// base version into one entry, so their sort value has to go through min().
const QString kBasisFassungSQL =
    QStringLiteral("SELECT BasisFassungID AS ID, BasisFassung AS Bezeichnung FROM qryFassung %1 "
                   "GROUP BY BasisFassungID, BasisFassung ORDER BY min(FassungSortierung), BasisFassung");

// Configures a list without loading it; the rows come with a later FillList or FillListKeepKey. An
// empty keinText also switches the no-selection entry off.
void VersandListe(TnoxComboBox* combo, const QString& keinText, const QString& sql, int keinID = 0)
{
  combo->SetShowNoSelection(!keinText.isEmpty());
  combo->SetNoSelectionDisplayString(keinText);
  combo->SetNoSelectionID(keinID);
  combo->SetMandatory(false);
  combo->SetListSQL(sql);
}

int Kundennummer()
{
  return noxGlobals ? noxGlobals->noxKundennummer() : 0;
}

// The list's key, 0 while its no-selection entry (or nothing) is chosen.
int VersandSchluessel(TnoxComboBox* combo)
{
  // Reads as (index < 1 && ShowNoSelection()) ? 0 : key. With no current entry currentData() is an
  // invalid QVariant, whose toInt() is 0 as well. FilmlagerComboBox must not go through here,
  // because a depot with the key 0 would look like no choice.
  return combo->currentIndex() < 1 && combo->ShowNoSelection() ? 0 : combo->currentData().toInt();
}

} // namespace

// Every part after the first starts with AND, so the clause has to open with a WHERE in any case.
// For Modus 0, a valid week, VerleihID 7, Digital off and defaults otherwise, the week is followed
// by VerleihID = 7, (InVersandlisteAnzeigen = 1) and FassungTypID <> 2.
QString VersandlisteSQLWhere(const TVersandlisteAuswahl& a)
{
  const bool versand = a.Modus == 0;
  // Without a valid week, 1=0 makes the list empty instead of reading all weeks.
  QString where = a.Spielwoche.isValid()
                      ? QString(QStringLiteral(" WHERE Spielwoche = ") + SQLDate(a.Spielwoche) + QLatin1Char(' '))
                      : QStringLiteral(" WHERE 1=0 ");
  if (a.VerleihID > 0)
    where += QStringLiteral(" AND VerleihID = ") + QString::number(a.VerleihID);
  if (a.VerleihlandID > 0)
    where += QStringLiteral(" AND VerleihlandID = ") + QString::number(a.VerleihlandID);
  // With prolongations, a first week (TBWoche 1) still needs InVersandlisteAnzeigen, while TBWoche
  // 2 and up is listed whatever that flag says. Without them the flag alone decides, for any week.
  // Return lists skip this test.
  if (versand)
    where += a.Prolongationen ? QStringLiteral(" AND ((TBWoche = 1 AND InVersandlisteAnzeigen = 1) OR (TBWoche > 1))")
                              : QStringLiteral(" AND (InVersandlisteAnzeigen = 1)");
  if (a.FilmlagerID >= 0)
    where += QStringLiteral(" AND FilmlagerID = ") + QString::number(a.FilmlagerID);
  if (a.FassungTypID > 0)
    where += QStringLiteral(" AND FassungTypID = ") + QString::number(a.FassungTypID);
  if (a.BasisFassungID > 0)
    where += QStringLiteral(" AND BasisFassungID = ") + QString::number(a.BasisFassungID);
  if (a.EDelivery > 0)
    where += QStringLiteral(" AND EinsatzID IN (SELECT EinsatzID FROM qryEdelivery_Einsatz "
                            "WHERE qryEdelivery_Einsatz.FilmlagerID = ")
             + QString::number(a.EDelivery) + QLatin1Char(')');
  else if (a.EDelivery == -2)
    where += QStringLiteral(" AND EinsatzID NOT IN (SELECT EinsatzID FROM qryEdelivery_Einsatz)");
  else if (a.EDelivery == -3)
    where += QStringLiteral(" AND EinsatzID IN (SELECT EinsatzID FROM qryEdelivery_Einsatz)");
  // Each cleared box excludes its own type number, so rows of a type other than 1, 2 and 3 stay in
  // even when all three are cleared.
  if (versand && !a.OhneTypen) {
    if (!a.Analog)
      where += QStringLiteral(" AND FassungTypID <> 1 ");
    if (!a.Digital)
      where += QStringLiteral(" AND FassungTypID <> 2 ");
    if (!a.Disk)
      where += QStringLiteral(" AND FassungTypID <> 3 ");
  }
  if (a.Ergaenzungsliste)
    where += versand ? QStringLiteral(" AND InVersandliste = 0 ") : QStringLiteral(" AND InRuecklaufliste = 0 ");
  return where;
}

// The condition has to bring its own leading WHERE, as it is appended straight after the view
// name. COALESCE makes a NULL address count like a blank one. Drucken repeats this PDF test, so
// the two have to change together.
QString FilmlagerListeSQL(int modus, const QString& where)
{
  // A depot whose dispatch kind is e-mail but that has no address gets a PDF: it is marked so.
  return QStringLiteral("SELECT FilmlagerID AS ID, CASE WHEN Versandart = 0 OR trim(COALESCE(EMail, '')) = '' "
                        "THEN Filmlager || ' (PDF)' ELSE Filmlager || ' (E-Mail)' END AS Bezeichnung FROM Filmlager "
                        "WHERE FilmlagerID IN (SELECT FilmlagerID FROM ")
         + (modus == 0 ? QStringLiteral("qryVersandliste") : QStringLiteral("qryRuecklaufliste")) + where
         + QStringLiteral(") ORDER BY Filmlager");
}

TVersandlisteFilterDialogV4::TVersandlisteFilterDialogV4(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::VersandlisteFilterDialogV4>())
{
  fUi->setupUi(this);
  HandbuchHilfeknopf(this);
  VersandListe(fUi->VerleihComboBox, QStringLiteral("<keine Auswahl>"),
               QStringLiteral("SELECT VerleihID AS ID, VName AS Bezeichnung FROM Verleih WHERE VerleihID > 0 "
                              "ORDER BY CASE WHEN VerleihID = 1 THEN 0 ELSE 1 END, VName COLLATE noxCOLLATION"));
  VersandListe(fUi->VerleihlandComboBox, QStringLiteral("<keine Auswahl>"),
               QStringLiteral("SELECT VerleihlandID AS ID, Verleihland AS Bezeichnung FROM qryVerleihland "
                              "WHERE AnzahlOrte > 0 ORDER BY Verleihland COLLATE noxCOLLATION"));
  // a depot may have the key 0, so "all depots" is −1
  VersandListe(fUi->FilmlagerComboBox, kAlleFilmlager, kAlleFilmlagerSQL, -1);
  VersandListe(
      fUi->FassungtypComboBox, QStringLiteral("<keine Auswahl>"),
      QStringLiteral("SELECT FassungTypID AS ID, FassungTyp AS Bezeichnung FROM FassungTyp WHERE FassungTypID > 0 "
                     "ORDER BY FassungTyp COLLATE noxCOLLATION"));
  VersandListe(fUi->BasisFassungComboBox, QStringLiteral("<alle Fassungen>"), kBasisFassungSQL.arg(QString()));
  // Gruppe keeps the two fixed entries above the depots regardless of their names. Their IDs -2
  // and -3 are the values VersandlisteSQLWhere tests for.
  VersandListe(fUi->eDeliveryComboBox, QStringLiteral("<keine Auswahl>"),
               QStringLiteral(
                   "SELECT ID, Bezeichnung FROM (SELECT -2 AS ID, CAST('- Keine E-Delivery' AS citext) AS Bezeichnung, "
                   "0 AS Gruppe UNION ALL SELECT -3, '- Nur E-Delivery', 1 UNION ALL "
                   "SELECT l.FilmlagerID, l.Filmlager, 2 FROM Filmlager l WHERE l.FilmlagerID IN "
                   "(SELECT FilmlagerID FROM EDelivery)) x ORDER BY Gruppe, Bezeichnung"));
  // A public member, so a caller can put its own decision in place of the dialog. Here any result
  // but OK returns false and clears the stored answer, so the question can come up again for the
  // next depot.
  ErgaenzungslisteMarkieren = [] {
    if (ShowContextDialog(TnoxMessageDialogContext::VersandListeGedruckt, 0) == noxModalResult::OK)
      return true;
    // "Nein" is never remembered
    ResetContextDialog(TnoxMessageDialogContext::VersandListeGedruckt, 0);
    return false;
  };

  // Wraps a handler so that it does nothing before fVorbereitet is set and otherwise runs inside
  // RunStep. The handler is copied into the returned lambda, because the connection outlives this
  // constructor and a reference to the local would dangle.
  auto geschuetzt = [this](auto handler) {
    return [this, handler] {
      if (!fVorbereitet)
        return;
      RunStep([&] { handler(); });
    };
  };
  // The signal activated comes from the user's choice and not from setCurrentIndex, so code that
  // moves a combo has to do the follow-up work itself.
  connect(fUi->VerleihComboBox, &QComboBox::activated, this, geschuetzt([this] { UpdateFilmlagerList(); }));
  connect(fUi->VerleihlandComboBox, &QComboBox::activated, this, [this] {
    fUi->SpielwocheSelectionFrame->SetLandID(
        fUi->VerleihlandComboBox->currentIndex() > 0 ? fUi->VerleihlandComboBox->currentData().toInt() : -1);
  });
  // The assignment replaces the callback, so the frame's own handling is called explicitly, and
  // first, so that the depot list is built after the frame has dealt with the new week.
  fUi->SpielwocheSelectionFrame->SpielwocheComboBox()->OnExitChange = [this, geschuetzt](QObject* sender) {
    fUi->SpielwocheSelectionFrame->SpielwocheComboBoxExitChange(sender);
    geschuetzt([this] { UpdateFilmlagerList(); })();
  };
  for (QCheckBox* box : {fUi->ProlongationenCheckBox, fUi->ErgaenzungslisteCheckBox})
    connect(box, &QCheckBox::toggled, this, geschuetzt([this] { UpdateFilmlagerList(); }));
  for (TnoxComboBox* combo : {fUi->FilmlagerComboBox, fUi->eDeliveryComboBox})
    connect(combo, &QComboBox::activated, this, geschuetzt([this] { FilmlagerGewaehlt(); }));
  connect(fUi->FassungtypComboBox, &QComboBox::activated, this, geschuetzt([this] { FassungtypVerlassen(); }));
  connect(fUi->MerkenButton, &QPushButton::clicked, this, geschuetzt([this] { MerkenClick(); }));
  connect(fUi->VorschauButton, &QPushButton::clicked, this, [this] { Drucken(true); });
  connect(fUi->DruckenButton, &QPushButton::clicked, this, [this] { Drucken(false); });
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header just
// forward-declares it.
TVersandlisteFilterDialogV4::~TVersandlisteFilterDialogV4() = default;

void TVersandlisteFilterDialogV4::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  RunOnFirstShow(fVorbereitet, [this] { Vorbereiten(); });
}

void TVersandlisteFilterDialogV4::Vorbereiten()
{
  // called directly (before showing), the first show does not run it again
  fVorbereitet = true;
  const bool ersteAnzeige = !fVorbereitet;
  fVorbereitet = true;
  const bool versand = Modus == 0;
  fUi->VerleihComboBox->FillListKeepKey();
  fUi->VerleihlandComboBox->FillListKeepKey();
  if (ersteAnzeige) {
    fUi->FassungtypComboBox->FillList();
    fUi->BasisFassungComboBox->FillList();
    fUi->eDeliveryComboBox->FillList();
    for (TnoxComboBox* combo : {fUi->VerleihComboBox, fUi->FassungtypComboBox, fUi->BasisFassungComboBox,
                                fUi->eDeliveryComboBox, fUi->VerleihlandComboBox})
      combo->setCurrentIndex(0);
    if (Kundennummer() == kKundeHansekino)
      fUi->VerleihlandComboBox->SetItemKey(2);
  }
  const int land = fUi->VerleihlandComboBox->currentIndex() > 0 ? fUi->VerleihlandComboBox->currentData().toInt() : -1;
  fUi->SpielwocheSelectionFrame->SetLandID(land);
  setWindowTitle(versand ? QStringLiteral("Versandliste") : QStringLiteral("Rücklaufliste"));
  // Disabled but not cleared for return lists: VersandlisteSQLWhere ignores this box, and the type
  // boxes hidden below, unless Modus is 0.
  fUi->ProlongationenCheckBox->setEnabled(versand);
  for (QWidget* w :
       std::initializer_list<QWidget*>{fUi->AnalogCheckBox, fUi->DigitalCheckBox, fUi->DiskCheckBox, fUi->MerkenButton})
    w->setVisible(versand);
  const QDate heute = GetServerDate();
  if (ersteAnzeige)
    fUi->SpielwocheSelectionFrame->SetInitialDate(heute);
  if (versand) {
    if (ersteAnzeige && Kundennummer() == kKundeIsarfilm)
      fUi->ProlongationenCheckBox->setChecked(true);
    // on Thursday and Friday the lists of the running week are still being sent
    const int tag = heute.dayOfWeek();
    fUi->SpielwocheSelectionFrame->SetStartOffset(tag == Qt::Thursday || tag == Qt::Friday ? 0 : 1);
  } else if (Kundennummer() == kKundeNordlicht) {
    fUi->SpielwocheSelectionFrame->SetStartOffset(-1);
  }

  fUi->FormularComboBox->clear();
  FDefaultFormularID = 0;
  for (const TRADOVorlage& vorlage :
       RADOVorlagen(versand ? noxCode(noxRADOOrdner::Versandlisten) : noxCode(noxRADOOrdner::Ruecklauflisten))) {
    fUi->FormularComboBox->addItem(vorlage.Name, vorlage.ID);
    const QString klein = vorlage.Name.toLower();
    // The comparison is on the lower-case name, so "STANDARD" counts too. Each of the three names
    // is accepted in either mode, and if several templates match, the last one becomes the
    // default.
    if (klein == QLatin1String("versandliste") || klein == QStringLiteral("rücklaufliste")
        || klein == QLatin1String("standard"))
      FDefaultFormularID = vorlage.ID;
  }
  fUi->FormularComboBox->setCurrentIndex(fUi->FormularComboBox->findData(FDefaultFormularID));

  if (versand) {
    UpdateFilmlagerList();
  } else {
    // Return lists start with all depots, unmarked. The query is set again because
    // UpdateFilmlagerList may have replaced the one from the constructor.
    fUi->FilmlagerComboBox->SetListSQL(kAlleFilmlagerSQL);
    fUi->FilmlagerComboBox->FillListKeepKey();
  }
  if (fUi->FilmlagerComboBox->currentIndex() < 1)
    fUi->FilmlagerComboBox->setCurrentIndex(0);
  if (Kundennummer() == kKundeElbufer)
    fUi->VerleihlandComboBox->setCurrentIndex(0);
  ResetContextDialog(TnoxMessageDialogContext::VersandListeGedruckt, 0);
}

// Takes the choices as the controls stand at the moment of the call. The depot is a parameter and
// not read from the combo, which lets ListeErstellen go through depots the user has not chosen.
QString TVersandlisteFilterDialogV4::BuildSQLWhere(int filmlagerID, bool ohneTypen)
{
  TVersandlisteAuswahl a;
  a.Modus = Modus;
  a.Spielwoche = fUi->SpielwocheSelectionFrame->NormDate();
  a.VerleihID = VersandSchluessel(fUi->VerleihComboBox);
  a.VerleihlandID = VersandSchluessel(fUi->VerleihlandComboBox);
  a.Prolongationen = fUi->ProlongationenCheckBox->isChecked();
  a.FilmlagerID = filmlagerID;
  a.FassungTypID = VersandSchluessel(fUi->FassungtypComboBox);
  a.BasisFassungID = VersandSchluessel(fUi->BasisFassungComboBox);
  a.EDelivery = VersandSchluessel(fUi->eDeliveryComboBox);
  a.Analog = fUi->AnalogCheckBox->isChecked();
  a.Digital = fUi->DigitalCheckBox->isChecked();
  a.Disk = fUi->DiskCheckBox->isChecked();
  a.OhneTypen = ohneTypen;
  a.Ergaenzungsliste = fUi->ErgaenzungslisteCheckBox->isChecked();
  return VersandlisteSQLWhere(a);
}

// Builds the list without a depot condition (-1), since otherwise it would shrink to the chosen
// depot, and without the type boxes, since those are set from the depot and not the other way
// round.
void TVersandlisteFilterDialogV4::UpdateFilmlagerList()
{
  fUi->FilmlagerComboBox->SetListSQL(FilmlagerListeSQL(Modus, BuildSQLWhere(-1, true)));
  fUi->FilmlagerComboBox->FillListKeepKey();
  // The kept depot is no longer in the list, or none was chosen. Moving the combo here does not
  // emit activated, so the type boxes are ticked directly, as FilmlagerGewaehlt does for all
  // depots.
  if (fUi->FilmlagerComboBox->currentIndex() < 1) {
    fUi->FilmlagerComboBox->setCurrentIndex(0);
    for (QCheckBox* box : {fUi->AnalogCheckBox, fUi->DigitalCheckBox, fUi->DiskCheckBox})
      box->setChecked(true);
  }
}

void TVersandlisteFilterDialogV4::FilmlagerGewaehlt()
{
  // Back to the default first: VorlageFuerFilmlager leaves the combo alone when no template is
  // named after the depot, and the previous depot's template would remain.
  fUi->FormularComboBox->setCurrentIndex(fUi->FormularComboBox->findData(FDefaultFormularID));
  if (AlleFilmlager()) {
    for (QCheckBox* box : {fUi->AnalogCheckBox, fUi->DigitalCheckBox, fUi->DiskCheckBox})
      box->setChecked(true);
    return;
  }
  QSqlQuery lager =
      noxGlobals->Run(QStringLiteral("SELECT Filmlager, Analog, Digital, Disk FROM Filmlager WHERE FilmlagerID = ?"),
                      {fUi->FilmlagerComboBox->currentData().toInt()});
  if (!lager.next())
    return;
  fUi->AnalogCheckBox->setChecked(lager.value(1).toInt() == 1);
  fUi->DigitalCheckBox->setChecked(lager.value(2).toInt() == 1);
  fUi->DiskCheckBox->setChecked(lager.value(3).toInt() == 1);
  VorlageFuerFilmlager(lager.value(0).toString());
}

// Ignores case and takes the last match. Without a match the current template stays, so callers
// select the default beforehand.
void TVersandlisteFilterDialogV4::VorlageFuerFilmlager(const QString& name)
{
  for (int i = 0; i < fUi->FormularComboBox->count(); ++i)
    if (fUi->FormularComboBox->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
      fUi->FormularComboBox->setCurrentIndex(i);
}

// For type 2 the %1 place becomes "WHERE FassungTypID = 2"; without a type it is empty and all
// base versions are offered. The earlier base version is dropped, as it may not exist for the new
// type.
void TVersandlisteFilterDialogV4::FassungtypVerlassen()
{
  const int typ = VersandSchluessel(fUi->FassungtypComboBox);
  fUi->BasisFassungComboBox->SetListSQL(
      kBasisFassungSQL.arg(typ > 0 ? QStringLiteral("WHERE FassungTypID = ") + QString::number(typ) : QString()));
  fUi->BasisFassungComboBox->FillList();
  fUi->BasisFassungComboBox->setCurrentIndex(0);
}

int TVersandlisteFilterDialogV4::GewaehlteVorlage() const
{
  return fUi->FormularComboBox->currentIndex() < 0 ? 0 : fUi->FormularComboBox->currentData().toInt();
}

// Tests the position, not the key, because a depot may have the key 0. An empty list with index -1
// counts as all depots too.
bool TVersandlisteFilterDialogV4::AlleFilmlager() const
{
  return fUi->FilmlagerComboBox->currentIndex() < 1;
}

QString TVersandlisteFilterDialogV4::Titel() const
{
  return Modus == 0 ? QStringLiteral("Versandliste") : QStringLiteral("Rücklaufliste");
}

QString TVersandlisteFilterDialogV4::Untertitel() const
{
  QString text =
      QStringLiteral("Spielwoche ") + fUi->SpielwocheSelectionFrame->NormDate().toString(QStringLiteral("dd.MM.yyyy"));
  if (fUi->VerleihComboBox->currentIndex() > 0)
    text += QStringLiteral(", ") + fUi->VerleihComboBox->currentText();
  return text;
}

int TVersandlisteFilterDialogV4::CreateTempTable(int filmlagerID)
{
  return noxReportServices().CreateVersandlisteTempTable(Modus, BuildSQLWhere(filmlagerID, false));
}

// Fills the table for the whole selection first, to learn whether there is anything to print. A
// preview ends after one report over it and stamps nothing.
void TVersandlisteFilterDialogV4::Drucken(bool vorschau)
{
  const TnoxReportServices& engine = noxReportServices();
  if (!engine.ExecRADO || !engine.CreateVersandlisteTempTable) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return;
  }
  RunStep([&] {
    // Taken once before the loop, because UpdateFilmlagerList, called after each finished list,
    // may move the combo to its first entry.
    const bool alle = AlleFilmlager();
    if (CreateTempTable(alle ? -1 : fUi->FilmlagerComboBox->currentData().toInt()) == 0) {
      noxFormServices().ShowMessage(kKeineVersandDaten);
      return;
    }
    if (vorschau) {
      TRADOAuftrag auftrag;
      auftrag.RADOQueryID = GewaehlteVorlage() > 0 ? GewaehlteVorlage() : -1;
      auftrag.Title = Titel();
      auftrag.Subtitle = Untertitel();
      auftrag.Filepath = QDir(GetUserTempFolder())
                             .filePath(alle ? QStringLiteral("Vorschau - Alle Filmlager.tmp")
                                            : QStringLiteral("Vorschau - ") + fUi->FilmlagerComboBox->currentText()
                                                  + QStringLiteral(".tmp"));
      auftrag.Open = true;
      auftrag.DownloadTemplateFiles = true;
      auftrag.ReportForm = noxReportForm::VersandlisteVorschau;
      engine.ExecRADO(auftrag);
      return;
    }
    // Runs against the table filled above, before ListeErstellen replaces its content. A single
    // depot without an address is enough to stop the run over all depots: with nine by e-mail and
    // one with Versandart 0 the count is 1 and nothing is sent.
    if (alle
        && ExecSQL(QStringLiteral("SELECT count(*) FROM Filmlager WHERE FilmlagerID IN (SELECT DISTINCT FilmlagerID "
                                  "FROM tmp_Versandliste) AND (Versandart = 0 OR trim(COALESCE(EMail, '')) = '')"))
               != 0) {
      noxFormServices().ShowMessage(QStringLiteral(
          "Für einige Filmlager ist kein E-Mail verfügbar, die Versandliste muss für diese ausgedruckt "
          "werden.\r\nAlle Filmlager für diese Spielwoche müssen daher einzeln gedruckt/versendet werden."));
      return;
    }
    // the depots of the whole selection; the table is rebuilt per depot below
    std::vector<std::pair<int, QString>> lager;
    {
      // Selected from Filmlager, so rows of tmp_Versandliste whose FilmlagerID has no record there
      // get no list.
      QSqlQuery query =
          noxGlobals->Run(QStringLiteral("SELECT FilmlagerID, Filmlager FROM Filmlager WHERE FilmlagerID IN "
                                         "(SELECT DISTINCT FilmlagerID FROM tmp_Versandliste) ORDER BY Filmlager"));
      while (query.next())
        lager.emplace_back(query.value(0).toInt(), query.value(1).toString());
    }
    // The result is not looked at: a depot that fails or comes out empty has shown its message,
    // and the loop goes on.
    for (const auto& [id, name] : lager)
      ListeErstellen(id, name, alle);
    if (alle)
      fUi->FilmlagerComboBox->setCurrentIndex(0);
  });
  fUi->StatusBar->clear();
}

bool TVersandlisteFilterDialogV4::ListeErstellen(int filmlagerID, const QString& name, bool alle)
{
  const bool ergaenzung = fUi->ErgaenzungslisteCheckBox->isChecked();
  fUi->StatusBar->setText(
      (ergaenzung ? QStringLiteral("Erstelle Ergänzungsliste für ") : QStringLiteral("Erstelle %1 für ").arg(Titel()))
      + name);
  TRADOAuftrag auftrag;
  auftrag.RADOQueryID = GewaehlteVorlage();
  if (filmlagerID <= 0) {
    auftrag.RADOQueryID = FDefaultFormularID;
    fUi->FormularComboBox->setCurrentIndex(fUi->FormularComboBox->findData(FDefaultFormularID));
  } else {
    QSqlQuery lager =
        noxGlobals->Run(QStringLiteral("SELECT Versandart, EMail, EMailCC, Analog, Digital, Disk FROM Filmlager "
                                       "WHERE FilmlagerID = ?"),
                        {filmlagerID});
    if (lager.next()) {
      // Versandart 0 leaves EMailTo empty even if an address is stored, and the copy address is
      // then cleared further down. Trimming makes an address of blanks count as none.
      if (lager.value(0).toInt() != 0) {
        auftrag.EMailTo = lager.value(1).toString().trimmed();
        auftrag.EMailCC = lager.value(2).toString();
      }
      if (alle) {
        // over all depots, each depot's stored types and its own template decide
        fUi->AnalogCheckBox->setChecked(lager.value(3).toInt() == 1);
        fUi->DigitalCheckBox->setChecked(lager.value(4).toInt() == 1);
        fUi->DiskCheckBox->setChecked(lager.value(5).toInt() == 1);
        fUi->FormularComboBox->setCurrentIndex(fUi->FormularComboBox->findData(FDefaultFormularID));
        VorlageFuerFilmlager(name);
        auftrag.RADOQueryID = GewaehlteVorlage();
      }
    }
  }
  // Has to come after the type boxes are set, since BuildSQLWhere reads them. In a dispatch run
  // over all depots, one that stores Digital 0 and has just rows of type 2 ends here with 0 rows,
  // although it was in the full selection.
  if (CreateTempTable(filmlagerID) == 0) {
    noxFormServices().ShowMessage(kKeineVersandDaten);
    return false;
  }
  if (auftrag.EMailTo.isEmpty())
    auftrag.EMailCC.clear();
  const TnoxReportServices& engine = noxReportServices();
  TProtokoll protokoll(noxProtokollTyp::tptVersandliste,
                       QStringLiteral("Druck der Versandliste für Filmlager ") + name);
  // no template: the engine refuses with its own message
  if (auftrag.RADOQueryID <= 0)
    auftrag.RADOQueryID = -1;
  auftrag.Title = Titel();
  auftrag.Subtitle = Untertitel();
  auftrag.Filepath = QStringLiteral("Versandliste.pdf");
  auftrag.Open = true;
  auftrag.DownloadTemplateFiles = true;
  auftrag.ReportForm = noxReportForm::Versandliste;
  auftrag.DBLog = &protokoll;
  try {
    engine.ExecRADO(auftrag);
  } catch (const std::exception& error) {
    // this depot's engagements stay unstamped; the next depot still runs
    protokoll.SetFehlergrund(ExceptionText(error));
    protokoll.RaiseFehlerlevel(noxFehlerlevelFehler);
    protokoll.SaveToDB(*noxGlobals);
    noxFormServices().ShowMessage(
        QStringLiteral("Der Versandlistendruck konnte nicht durchgeführt werden. Bitte schauen "
                       "Sie im Protokoll nach."));
    return false;
  }
  // A normal list, or a supplementary one for a single depot, is stamped without a question. After
  // a "no" the engagements stay unmarked and turn up in the next supplementary list.
  if (!(ergaenzung && alle) || ErgaenzungslisteMarkieren())
    Stempeln();
  // Follows the stamping, since with the supplementary box ticked the stamped engagements no
  // longer count and the depot can drop out of the list.
  UpdateFilmlagerList();
  return true;
}

// Marks exactly the engagements of the last CreateTempTable call, so it has to run before that
// table is filled for the next depot.
void TVersandlisteFilterDialogV4::Stempeln()
{
  ExecSQLCommand(Modus == 0 ? QStringLiteral("UPDATE Einsatz SET InVersandliste = 1 WHERE EinsatzID IN "
                                             "(SELECT EinsatzID FROM tmp_Versandliste)")
                            : QStringLiteral("UPDATE Einsatz SET InRuecklaufliste = 1 WHERE EinsatzID IN "
                                             "(SELECT EinsatzID FROM tmp_Versandliste)"));
}

// Stores 1 or 0 per box, the values FilmlagerGewaehlt and ListeErstellen compare with 1. All
// depots together have no record to write to, hence the message.
void TVersandlisteFilterDialogV4::MerkenClick()
{
  if (AlleFilmlager()) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte wählen Sie ein Filmlager aus!"));
    return;
  }
  ExecSQLCommand(QStringLiteral("UPDATE Filmlager SET Analog = ?, Digital = ?, Disk = ? WHERE FilmlagerID = ?"),
                 {fUi->AnalogCheckBox->isChecked() ? 1 : 0, fUi->DigitalCheckBox->isChecked() ? 1 : 0,
                  fUi->DiskCheckBox->isChecked() ? 1 : 0, fUi->FilmlagerComboBox->currentData().toInt()});
  noxFormServices().ShowMessage(QStringLiteral("Die Einstellungen wurden für dieses Lager gespeichert.\n\n"
                                               "Diese Einstellungen gelten nur für die Versandlistemaske.\n"
                                               "Exporte über RADO sind davon NICHT betroffen!"));
}
