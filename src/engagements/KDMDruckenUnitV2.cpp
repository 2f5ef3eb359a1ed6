/*
 * Builds the session's work table tmp_kdmexport on the first show and produces key lists from it,
 * as one preview or as one list per depot. The preparation comes first, because the depot list,
 * the row counts and the reports all read that table. GetKDMExportWhere turns the play week and
 * the check boxes into the one condition they share, so the counts and the reports cover the same
 * keys. A print run goes depot by depot through ListeErstellen, which sets update_timestamp on the
 * rows of a finished list; if the user agrees, Ausfuehren then writes the export data of the
 * flagged rows back to table KDM.
 */
#include "engagements/KDMDruckenUnitV2.h"

#include "framework/db/ProtokollClassUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/SpielwocheUnit.h"

#include "ui_KDMDruckenFormV2.h"

#include <QtCore/QDir>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QPushButton>

namespace {
constexpr int kKDMOrdner = noxCode(noxRADOOrdner::KDMListen);
const QString kKeineKDMDaten = QStringLiteral("Es wurden keine Daten für die Auswahl gefunden.");

} // namespace

TKDMDruckenFormV2::TKDMDruckenFormV2(QWidget* parent) : QDialog(parent), fUi(std::make_unique<Ui::KDMDruckenFormV2>())
{
  fUi->setupUi(this);
  QFont fett = fUi->SpielwocheLabel->font();
  fett.setBold(true);
  fUi->SpielwocheLabel->setFont(fett);
  connect(fUi->VorschauButton, &QPushButton::clicked, this, [this] { Ausfuehren(true); });
  connect(fUi->DruckenButton, &QPushButton::clicked, this, [this] { Ausfuehren(false); });
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, &QDialog::accept);
  // Both boxes change the shared condition, so either one leads to a new count and a new depot
  // list.
  for (QCheckBox* box : {fUi->ExportiertCheckBox, fUi->VorwochenCheckBox})
    connect(box, &QCheckBox::toggled, this, [this] { OptionGeaendert(); });
}

// Defined here and not in the header because the unique_ptr can delete the Ui class only where its
// full type is known.
TKDMDruckenFormV2::~TKDMDruckenFormV2() = default;

void TKDMDruckenFormV2::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  RunOnFirstShow(fVorbereitet, [this] { Vorbereiten(); });
}

// Needs fSpielwoche to be set. The export table is built before the depot list, which selects from
// it.
void TKDMDruckenFormV2::Vorbereiten()
{
  // called directly (before showing), the first show does not run it again
  fVorbereitet = true;
  ExportTabelleErzeugen();
  FilmlagerListeFuellen();
  const QDate aktuell = AktuellerSpielwochenbeginn(1).date();
  // Printing is open for the current play week and the one after it: if the current one begins on
  // 4 January, 4 and 11 January qualify, while 18 January allows only the preview.
  fDruckenEnabled = fSpielwoche == aktuell || fSpielwoche == aktuell.addDays(7);
  fUi->VorlageComboBox->clear();
  FDefaultFormularID = -1;
  int standard = -1;
  for (const TRADOVorlage& vorlage : RADOVorlagen(kKDMOrdner)) {
    fUi->VorlageComboBox->addItem(vorlage.Name, vorlage.ID);
    // The comparison ignores case. If several templates match, the last one in the list becomes
    // the default; if none does, the id stays -1 and the box shows no selection.
    if (vorlage.Name.toLower() == QLatin1String("kdm") || vorlage.Name.toLower() == QLatin1String("standard")) {
      FDefaultFormularID = vorlage.ID;
      standard = fUi->VorlageComboBox->count() - 1;
    }
  }
  fUi->VorlageComboBox->setCurrentIndex(standard);
  if (fSpielwoche == aktuell)
    fUi->SpielwocheLabel->setText(QStringLiteral("diese Spielwoche"));
  else if (fSpielwoche == aktuell.addDays(7))
    fUi->SpielwocheLabel->setText(QStringLiteral("nächste Spielwoche"));
  else
    fUi->SpielwocheLabel->setText(fSpielwoche.toString(QStringLiteral("dd.MM.yyyy")));
  fUi->DruckenButton->setEnabled(fDruckenEnabled);
  fUi->StatusLabel->setText(fDruckenEnabled ? QString()
                                            : QStringLiteral("Drucken/E-Mail ist nur für die aktuelle oder nächste "
                                                             "Spielwoche möglich."));
}

// Fills tmp_kdmexport in steps that build on each other: booking_id is set first, because the
// cinema data are joined through it. For kinds 1 and 2 the dates are then taken from the
// engagement: playing from 5 to 7 January gives a key from 4 to 7 January for kind 1 and from 4 to
// 8 January for kind 2. Engagements with a Stornodatum supply no dates.
void TKDMDruckenFormV2::ExportTabelleErzeugen()
{
  // The time comes from the server, so it does not depend on the clock of the workstation.
  fTimeStamp = GetServerDateTime();
  // one row per key of the listed bookings, whatever number of rows a booking has in the list
  ExecSQLCommand(QStringLiteral("SELECT fnKDMExportTabelleAnlegen(?, true)"), {fTimeStamp});
  // A temporary table lives as long as the database session. Without the drop, opening the dialog
  // a second time on the same connection would fail at the CREATE.
  ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS tmp_kdmexporteinsatzinfo"));
  ExecSQLCommand(QStringLiteral(
      "CREATE TEMP TABLE tmp_kdmexporteinsatzinfo AS "
      "SELECT DISTINCT e.EinsatzID, e.TBJahr, e.TBNr, e.TBWoche, e.Spielwoche FROM qryEinsatz e "
      "WHERE EXISTS (SELECT 1 FROM tmp_kdmexport x WHERE x.booking_year = e.TBJahr AND x.booking_no = e.TBNr)"));
  // the engagement row of the key's play week, else the booking's first
  ExecSQLCommand(
      QStringLiteral("UPDATE tmp_kdmexport x SET booking_id = COALESCE("
                     "  (SELECT min(i.EinsatzID) FROM tmp_kdmexporteinsatzinfo i WHERE i.TBJahr = x.booking_year "
                     "     AND i.TBNr = x.booking_no AND i.Spielwoche = x.play_week::date), "
                     "  (SELECT min(i.EinsatzID) FROM tmp_kdmexporteinsatzinfo i WHERE i.TBJahr = x.booking_year "
                     "     AND i.TBNr = x.booking_no), 0)"));
  // Rows whose booking_id is 0 found no engagement and are left alone here. The LEFT JOIN keeps a
  // key whose engagement has no matching exhibitor; its exhibitor columns become NULL.
  ExecSQLCommand(QStringLiteral(
      "UPDATE tmp_kdmexport x SET id_cinema = e.TheaterID, id_exhibitor = e.BetreiberID, "
      "  code_ffa_exhibitor = be.BetreiberNr, string_exhibitor = be.Betreiber, code_edi_cinema = t.EDINr, "
      "  code_ffa_cinema = t.FFANr, string_cinema = t.Theater, id_city = e.OrtID, string_city = e.Ort "
      "FROM qryEinsatz e JOIN Theater t ON t.TheaterID = e.TheaterID "
      "LEFT JOIN Betreiber be ON be.BetreiberID = e.BetreiberID "
      "WHERE x.booking_id > 0 AND e.EinsatzID = x.booking_id"));
  // play-day keys follow the days of the engagement row of their play week
  ExecSQLCommand(
      QStringLiteral("UPDATE tmp_kdmexport x SET booking_start_date = e.TerminVon, "
                     "  booking_end_date = COALESCE(e.TerminBis, DATE '1900-01-01'), key_start_date = e.TerminVon - 1, "
                     "  key_end_date = e.TerminBis + CASE WHEN x.art = 2 THEN 1 ELSE 0 END "
                     "FROM Einsatz e "
                     "WHERE x.art IN (1, 2) AND e.TBNr = x.booking_no AND e.TBJahr = x.booking_year "
                     "  AND e.SW = x.play_week::date AND e.Stornodatum IS NULL"));
  // 1900-01-01 stands for a missing date. The delete has to follow the play-day update, which
  // replaces both key dates; run earlier, it would drop play-day keys that still carry the
  // placeholder.
  ExecSQLCommand(QStringLiteral("DELETE FROM tmp_kdmexport WHERE key_start_date::date = DATE '1900-01-01' "
                                "OR key_end_date::date = DATE '1900-01-01'"));
  // the version's own composition id, else the film's default one; a NULL one stays NULL
  ExecSQLCommand(QStringLiteral("UPDATE tmp_kdmexport x SET CPL_UUID = ff.CPL_UUID FROM FilmFassung ff "
                                "WHERE ff.FilmID = x.id_title AND ff.FassungID = x.id_version"));
  // Must run after the version's id has been copied, since only then does an empty string show
  // that the version has none of its own.
  ExecSQLCommand(QStringLiteral("UPDATE tmp_kdmexport x SET CPL_UUID = f.Default_CPL_UUID FROM Film f "
                                "WHERE f.FilmID = x.id_title AND x.CPL_UUID = ''"));
}

// Reads the check boxes at the time of the call. For depot 5 with both boxes ticked it asks for
// id_kdm_host = 5, no print_datetime, and a play week equal to or before the shown one. The outer
// parentheses around the week part keep its OR from bypassing the depot and print conditions. The
// columns carry no table alias, so the text fits any select over tmp_kdmexport, including
// subqueries that the caller closes.
QString TKDMDruckenFormV2::GetKDMExportWhere(int filmlagerID) const
{
  const QString woche = SQLDate(fSpielwoche);
  QString where = QStringLiteral(" WHERE 1=1 ");
  // Any negative id means no depot condition; 0 is still compared as a value.
  if (filmlagerID >= 0)
    where += QStringLiteral(" AND id_kdm_host = ") + QString::number(filmlagerID);
  if (fUi->ExportiertCheckBox->isChecked())
    where += QStringLiteral(" AND print_datetime IS NULL ");
  where += QStringLiteral(" AND ( (play_week::date = ") + woche + QStringLiteral(") ");
  // Earlier weeks add only keys without a print date, even when the box for exported keys is not
  // ticked.
  if (fUi->VorwochenCheckBox->isChecked())
    where += QStringLiteral(" OR (print_datetime IS NULL AND play_week::date < ") + woche + QStringLiteral(") ");
  return where + QStringLiteral(") ");
}

void TKDMDruckenFormV2::FilmlagerListeFuellen()
{
  // Read before clear(), which would lose the selection.
  const int gewaehlt = GewaehltesFilmlager();
  fUi->FilmlagerComboBox->clear();
  fUi->FilmlagerComboBox->addItem(QStringLiteral("<alle Filmlager>"), -1);
  // Uses the condition for all depots, so the list does not shrink to the current choice. The
  // "(PDF)" suffix marks depots with Versandart 0 or a blank mail address, the same test that
  // stops a print run over all depots in Ausfuehren.
  QSqlQuery lager = noxGlobals->Run(
      QStringLiteral(
          "SELECT FilmlagerID, CASE WHEN Versandart = 0 OR (Versandart <> 0 AND trim(COALESCE(EMail, '')) = '') "
          "THEN Filmlager || ' (PDF)' ELSE Filmlager || ' (E-Mail)' END FROM Filmlager "
          "WHERE FilmlagerID IN (SELECT id_kdm_host FROM tmp_kdmexport ")
      + GetKDMExportWhere(-1) + QStringLiteral(") ORDER BY Filmlager"));
  while (lager.next())
    fUi->FilmlagerComboBox->addItem(lager.value(1).toString(), lager.value(0).toInt());
  const int index = fUi->FilmlagerComboBox->findData(gewaehlt);
  // A depot that has dropped out of the list gives -1 and the "all" entry gives 0; both end at
  // entry 0.
  fUi->FilmlagerComboBox->setCurrentIndex(index > 0 ? index : 0);
}

// Entry 0 and an empty box both yield -1, the value GetKDMExportWhere takes as no depot condition.
int TKDMDruckenFormV2::GewaehltesFilmlager() const
{
  return fUi->FilmlagerComboBox->currentIndex() < 1 ? -1 : fUi->FilmlagerComboBox->currentData().toInt();
}

void TKDMDruckenFormV2::OptionGeaendert()
{
  // Before the preparation there is no export table to count in.
  if (!fVorbereitet)
    return;
  RunStep([&] {
    // Counts over all depots, whichever one is selected, because the depot list is rebuilt for all
    // of them below.
    const int anzahl = ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_kdmexport ") + GetKDMExportWhere(-1));
    if (anzahl == 0) {
      noxFormServices().ShowMessage(QStringLiteral("Es sind keine Daten für diese Auswahl vorhanden."));
      fUi->StatusLabel->setText(QStringLiteral("Es sind keine Daten für diese Auswahl vorhanden."));
    } else {
      fUi->StatusLabel->setText(QStringLiteral("Es sind ") + QString::number(anzahl)
                                + QStringLiteral(" Datensätze für diese Auswahl vorhanden."));
    }
    FilmlagerListeFuellen();
  });
}

// The preview makes one report over the whole selection and marks nothing. Printing splits the
// selection by depot and asks about marking once at the end.
void TKDMDruckenFormV2::Ausfuehren(bool vorschau)
{
  // The method is public, so the disabled button alone would not keep a print run out of other
  // weeks.
  if (!vorschau && !fDruckenEnabled)
    return;
  // ExecRADO is a replaceable callable and may be unset; calling it empty would throw.
  if (!noxReportServices().ExecRADO) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return;
  }
  RunStep([&] {
    const int filmlager = GewaehltesFilmlager();
    const QString where = GetKDMExportWhere(filmlager);
    if (ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_kdmexport ") + where) == 0) {
      noxFormServices().ShowMessage(kKeineKDMDaten);
      return;
    }
    const int vorlage = fUi->VorlageComboBox->currentIndex() < 0 ? -1 : fUi->VorlageComboBox->currentData().toInt();
    if (vorschau) {
      TRADOAuftrag auftrag;
      auftrag.RADOQueryID = vorlage;
      auftrag.Title = QStringLiteral("KDM");
      auftrag.SQLWhere = where;
      // For a single depot the file name takes the text of the list entry, including its "(PDF)"
      // or "(E-Mail)" suffix.
      auftrag.Filepath =
          QDir(GetUserTempFolder())
              .filePath(filmlager < 0 ? QStringLiteral("Vorschau - Alle Filmlager.tmp")
                                      : QStringLiteral("Vorschau - ") + fUi->FilmlagerComboBox->currentText()
                                            + QStringLiteral(".tmp"));
      auftrag.Open = true;
      // a workstation that never printed this template has no copy of it yet
      auftrag.DownloadTemplateFiles = true;
      auftrag.ReportForm = noxReportForm::VersandlisteVorschau;
      noxReportServices().ExecRADO(auftrag);
      return;
    }
    // A run over all depots is refused as a whole, before the first list, as soon as one depot in
    // the selection cannot be mailed. With a single depot selected the check is skipped.
    if (filmlager < 0
        && ExecSQL(QStringLiteral("SELECT COUNT(*) FROM Filmlager WHERE FilmlagerID IN (SELECT DISTINCT id_kdm_host "
                                  "FROM tmp_kdmexport ")
                   + where + QStringLiteral(") AND (Versandart = 0 OR trim(COALESCE(EMail, '')) = '')"))
               != 0) {
      noxFormServices().ShowMessage(
          QStringLiteral("Für einige Filmlager ist kein E-Mail verfügbar, die KDM - Liste muss für diese ausgedruckt "
                         "werden.\r\nAlle Filmlager müssen daher einzeln gedruckt/versendet werden."));
      return;
    }
    // The depots are read completely and the query is closed before the loop, which runs further
    // statements. With one depot selected the condition leaves just that one, here with its plain
    // name and no suffix.
    std::vector<std::pair<int, QString>> lager;
    {
      QSqlQuery query =
          noxGlobals->Run(QStringLiteral("SELECT FilmlagerID, Filmlager FROM Filmlager WHERE FilmlagerID IN "
                                         "(SELECT DISTINCT id_kdm_host FROM tmp_kdmexport ")
                          + where + QStringLiteral(") ORDER BY Filmlager"));
      while (query.next())
        lager.emplace_back(query.value(0).toInt(), query.value(1).toString());
    }
    bool erstellt = false;
    for (const auto& [id, name] : lager) {
      int formular = vorlage;
      // The template chosen in the box counts only for a single depot. In a run over all of them,
      // a depot "Nord" gets the template "nord" if there is one, otherwise the default.
      if (filmlager < 0) {
        // with all depots, a template named like the depot replaces the default one
        formular = FDefaultFormularID;
        for (int i = 0; i < fUi->VorlageComboBox->count(); ++i)
          if (fUi->VorlageComboBox->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            formular = fUi->VorlageComboBox->itemData(i).toInt();
      }
      // The call stands before the ||. The other way round, the first success would short-circuit
      // and the remaining depots would get no list.
      erstellt = ListeErstellen(id, name, formular) || erstellt;
    }
    // The question comes only if at least one list was produced. The update takes rows with
    // update_timestamp = 1, so a depot whose report failed in this run is left out.
    if (erstellt
        && noxFormServices().AskYesNo(QStringLiteral("Sollen die KDMs als exportiert gekennzeichnet werden?"),
                                      QStringLiteral("KDM - Export")))
      ExecSQLCommand(QStringLiteral("UPDATE KDM SET Druckdatum = x.timestamp, ExportEinsatzID = x.booking_id, "
                                    "ExportTheaterID = x.id_cinema FROM tmp_kdmexport x "
                                    "WHERE KDM.KDMID = x.id_kdm AND x.update_timestamp = 1"));
    FilmlagerListeFuellen();
    if (filmlager < 0)
      fUi->FilmlagerComboBox->setCurrentIndex(0);
    // Removes the progress text that ListeErstellen leaves behind.
    fUi->StatusLabel->clear();
  });
}

// Returns true only if the report ran without an exception. A failed report is shown and logged
// here and not passed on, so the caller's loop can continue.
bool TKDMDruckenFormV2::ListeErstellen(int filmlagerID, const QString& filmlager, int vorlage)
{
  fUi->StatusLabel->setText(QStringLiteral("Erstelle Liste für ") + filmlager);
  TRADOAuftrag auftrag;
  auftrag.RADOQueryID = filmlagerID <= 0 ? FDefaultFormularID : vorlage;
  if (filmlagerID > 0) {
    QSqlQuery versand = noxGlobals->Run(
        QStringLiteral("SELECT Versandart, EMail, EMailCC FROM Filmlager WHERE FilmlagerID = ?"), {filmlagerID});
    // Recipients are filled in only for a Versandart other than 0; otherwise both address fields
    // keep their initial state.
    if (versand.next() && versand.value(0).toInt() != 0) {
      auftrag.EMailTo = versand.value(1).toString();
      auftrag.EMailCC = versand.value(2).toString();
    }
  }
  const QString where = GetKDMExportWhere(filmlagerID);
  if (ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_kdmexport ") + where) == 0) {
    noxFormServices().ShowMessage(kKeineKDMDaten);
    return false;
  }
  TProtokoll protokoll(noxProtokollTyp::tptVersandliste,
                       QStringLiteral("Druck der KDM - Liste für Filmlager ") + filmlager);
  // Cleared before the report, so that a flag from an earlier run does not survive if this one
  // fails.
  ExecSQLCommand(QStringLiteral("UPDATE tmp_kdmexport SET update_timestamp = 0 ") + where);
  auftrag.Title = QStringLiteral("KDM");
  auftrag.SQLWhere = where;
  auftrag.Filepath = QStringLiteral("KDM Liste.pdf");
  auftrag.Open = true;
  auftrag.DownloadTemplateFiles = true;
  auftrag.ReportForm = noxReportForm::Versandliste;
  // The order holds a pointer to the local log, which therefore has to live until ExecRADO has
  // returned.
  auftrag.DBLog = &protokoll;
  bool ok = true;
  try {
    noxReportServices().ExecRADO(auftrag);
  } catch (const std::exception& error) {
    // this depot's keys stay unmarked; the other depots are still processed
    ok = false;
    protokoll.SetFehlergrund(ExceptionText(error));
    protokoll.RaiseFehlerlevel(noxFehlerlevelFehler);
    noxFormServices().ShowMessage(QStringLiteral("Die KDM - Liste für ") + filmlager
                                  + QStringLiteral(" wurde nicht erstellt: ") + ExceptionText(error));
  }
  if (ok)
    ExecSQLCommand(QStringLiteral("UPDATE tmp_kdmexport SET update_timestamp = 1 ") + where);
  // Reached after a success and after a caught failure, so the log is stored in both cases.
  protokoll.SaveToDB(*noxGlobals);
  return ok;
}
