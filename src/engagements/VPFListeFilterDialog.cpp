/*
 * Exports the bookings of a play week as one report per VPF company. Exportieren drives the run:
 * it asks for a parent folder, creates the run's own folder, collects the bookings into
 * tmp_vpfexport, optionally checks the film-board numbers and then exports company by company.
 * Everything after the collecting reads that session table and not the view, so the check, the
 * reports and the stamping all work on the same rows. One server time, held in fTimeStamp, names
 * the folder, is stored in the table and ends up as the stamp. Vorbereiten has to run before an
 * export, since it fills the lists and finds the default template.
 */
#include "engagements/VPFListeFilterDialog.h"

#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include "framework/util/noxKunden.h"
#include "ui_VPFListeFilterForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QFileDialog>

#include <tuple>
#include <vector>

namespace {

constexpr int kVPFOrdner = noxCode(noxRADOOrdner::VPFExport);
// A row lacking both numbers counts twice; the list ends with the row that reaches this.
constexpr int kMaxFunde = 20;

// Only configures the combo; the entries are loaded later by Vorbereiten. An empty keinText
// switches the no-selection row off, so that index 0 is then a real entry.
void VPFListe(TnoxComboBox* combo, const QString& keinText, const QString& sql)
{
  combo->SetShowNoSelection(!keinText.isEmpty());
  combo->SetNoSelectionDisplayString(keinText);
  combo->SetMandatory(false);
  combo->SetListSQL(sql);
}

// Where the list has a no-selection row, index 0 (that row) and -1 both give 0, which the callers
// read as "no restriction". Without such a row index 0 returns its own key, and -1 still gives 0
// because the invalid QVariant converts to 0.
int VPFSchluessel(TnoxComboBox* combo)
{
  return combo->currentIndex() < 1 && combo->ShowNoSelection() ? 0 : combo->currentData().toInt();
}

// A key of 0 lists the films of all distributors.
QString FilmSQL(int verleihID)
{
  return QStringLiteral("SELECT FilmID AS ID, Kurztitel AS Bezeichnung FROM Film ")
         + (verleihID > 0 ? QStringLiteral("WHERE VerleihID = ") + QString::number(verleihID) : QString())
         + QStringLiteral(" ORDER BY Kurztitel COLLATE noxCOLLATION");
}

} // namespace

TVPFListeFilterForm::TVPFListeFilterForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::VPFListeFilterForm>())
{
  fUi->setupUi(this);
  // With CustomizeWindowHint only the hints named here apply, so the title bar gets no close
  // button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  VPFListe(fUi->VerleihComboBox, QStringLiteral("<keine Auswahl>"),
           QStringLiteral("SELECT VerleihID AS ID, VName AS Bezeichnung FROM Verleih WHERE VerleihID > 0 "
                          "ORDER BY CASE WHEN VerleihID = 1 THEN 0 ELSE 1 END, VName COLLATE noxCOLLATION"));
  VPFListe(fUi->FilmComboBox, QStringLiteral("<keine Auswahl>"), FilmSQL(0));
  // Only this customer may leave the country open; for the others the list has no empty row.
  // noxGlobals is tested first because the form can be constructed while it is still null.
  const bool kunde15 = noxGlobals && noxGlobals->noxKundennummer() == kKundeHansekino;
  VPFListe(fUi->VerleihlandComboBox, kunde15 ? QStringLiteral("<keine Auswahl>") : QString(),
           QStringLiteral("SELECT VerleihlandID AS ID, Verleihland AS Bezeichnung FROM qryVerleihland "
                          "WHERE AnzahlOrte > 0 ORDER BY Verleihland COLLATE noxCOLLATION"));
  VPFListe(fUi->VPFFirmaComboBox, QStringLiteral("<keine Auswahl>"),
           QStringLiteral("SELECT VPFFirmaID AS ID, VPFFirma AS Bezeichnung FROM VPFFirma WHERE VPFFirmaID > 0 "
                          "ORDER BY VPFFirma COLLATE noxCOLLATION"));
  // A public member, so a host can put its own way of choosing a folder in place of the directory
  // chooser.
  OrdnerWaehlen = [this](const QString& start) {
    return QFileDialog::getExistingDirectory(this, QStringLiteral("Ordner wählen"), FileDialogFolder(start));
  };
  // activated fires only when the user picks an entry, not on setCurrentIndex. Code that changes a
  // combo itself must therefore do the follow-up work too, as Vorbereiten does with the country.
  connect(fUi->VerleihComboBox, &QComboBox::activated, this, [this] { FilmListeFuellen(); });
  connect(fUi->VerleihlandComboBox, &QComboBox::activated, this,
          [this] { fUi->SpielwocheSelectionFrame->SetLandID(fUi->VerleihlandComboBox->currentData().toInt()); });
  connect(fUi->OKButton, &QPushButton::clicked, this, [this] { Exportieren(); });
  connect(fUi->AbbruchButton, &QPushButton::clicked, this, &QDialog::reject);
}

TVPFListeFilterForm::~TVPFListeFilterForm() = default;

void TVPFListeFilterForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  RunOnFirstShow(fVorbereitet, [this] { Vorbereiten(); });
}

void TVPFListeFilterForm::Vorbereiten()
{
  // called directly (before showing), the first show does not run it again
  fVorbereitet = true;
  for (TnoxComboBox* combo :
       {fUi->VerleihComboBox, fUi->FilmComboBox, fUi->VerleihlandComboBox, fUi->VPFFirmaComboBox}) {
    combo->FillList();
    combo->setCurrentIndex(0);
  }
  const bool kunde15 = noxGlobals && noxGlobals->noxKundennummer() == kKundeHansekino;
  // The preset key may be absent from the list, for example when that country has no places; the
  // first entry is then taken, so that the frame below gets the key of an existing row.
  fUi->VerleihlandComboBox->SetItemKey(kunde15 ? 2 : 1);
  if (fUi->VerleihlandComboBox->currentIndex() < 0)
    fUi->VerleihlandComboBox->setCurrentIndex(0);
  fUi->SpielwocheSelectionFrame->SetLandID(fUi->VerleihlandComboBox->currentData().toInt());
  // The server's date, not the workstation's, decides around which week the list is built.
  fUi->SpielwocheSelectionFrame->SetInitialDate(GetServerDate());
  // When both templates exist the sort order decides: 'standard' comes before 'vpf' and wins.
  FDefaultFormularID = ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = ? AND "
                                                 "(RADOQueryName = 'vpf' OR RADOQueryName = 'standard') "
                                                 "ORDER BY RADOQueryName LIMIT 1"),
                                  {kVPFOrdner});
  // The default is required even if every company has a template of its own, because
  // FirmaExportieren falls back on it.
  fUi->OKButton->setEnabled(FDefaultFormularID > 0);
  if (FDefaultFormularID <= 0)
    noxFormServices().ShowMessage(QStringLiteral("Standardvorlage nicht gefunden!"));
}

void TVPFListeFilterForm::FilmListeFuellen()
{
  // The chosen film survives if the new distributor also has it; otherwise the index falls below 0
  // and the selection returns to the first row.
  fUi->FilmComboBox->SetListSQL(FilmSQL(VPFSchluessel(fUi->VerleihComboBox)));
  fUi->FilmComboBox->FillListKeepKey();
  if (fUi->FilmComboBox->currentIndex() < 0)
    fUi->FilmComboBox->setCurrentIndex(0);
}

void TVPFListeFilterForm::Log(const QString& line)
{
  fUi->Memo->appendPlainText(line);
}

// Expects the Thursday that NormDate returns. For Thursday the 10th the bookings must start after
// the 6th and end before the 30th, with play_week equal to the 10th, or to the 10th or 17th when
// two weeks are chosen. The date window is the same in both cases. The text is spliced into the
// statement of VPFExportTabelleAnlegen, so it has to be a complete WHERE clause.
QString TVPFListeFilterForm::SQLWhere(const QDate& woche) const
{
  // the play week is compared with the stored key, so its index serves the export
  QString where = QStringLiteral(" WHERE (start_play_date > ") + SQLDate(woche.addDays(-4))
                  + QStringLiteral(" AND end_play_date < ") + SQLDate(woche.addDays(20)) + QStringLiteral(" AND ");
  where += fUi->ZweiWochenRadioButton->isChecked()
               ? QString(QStringLiteral("play_week IN (") + SQLDate(woche) + QStringLiteral(", ")
                         + SQLDate(woche.addDays(7)) + QStringLiteral(")"))
               : QString(QStringLiteral("play_week = ") + SQLDate(woche));
  where += QStringLiteral(") AND vpf_booking_scheme <> 7 ");
  if (const int verleih = VPFSchluessel(fUi->VerleihComboBox); verleih > 0)
    where += QStringLiteral(" AND VerleihID = ") + QString::number(verleih);
  if (const int film = VPFSchluessel(fUi->FilmComboBox); film > 0)
    where += QStringLiteral(" AND id_title = ") + QString::number(film);
  if (const int firma = VPFSchluessel(fUi->VPFFirmaComboBox); firma > 0)
    where += QStringLiteral(" AND VPFFirmaID = ") + QString::number(firma);
  // Cancelled bookings come in whether or not they carry a time stamp.
  if (fUi->ErgaenzungCheckBox->isChecked())
    where += QStringLiteral(" AND (vpf_timestamp IS NULL OR booking_cancelled = 1) ");
  return where;
}

void TVPFListeFilterForm::Exportieren()
{
  // The memo's text becomes Log.txt at the end, so lines of an earlier run must go first.
  fUi->Memo->clear();
  const QString ordner = OrdnerWaehlen ? OrdnerWaehlen(ReadPathSetting(QStringLiteral("VPFExport"))) : QString();
  if (ordner.isEmpty())
    return;
  // The returns inside leave only the lambda, but nothing follows it, so each of them ends the
  // run.
  RunStep([&] {
    WritePathSetting(QStringLiteral("VPFExport"), ordner);
    // the server's clock names the run, so two workstations never disagree about it
    fTimeStamp = GetServerDateTime(true);
    // The name is exact to the second: a run at 14:30:05 ends in "_143005". The same value is
    // stored in the table and stamped on the engagements, which ties them to this folder.
    fFolderName =
        QDir(ordner).filePath(QStringLiteral("vpf_") + fTimeStamp.toString(QStringLiteral("yyyyMMdd_HHmmss")));
    if (!QDir().mkpath(fFolderName)) {
      noxFormServices().ShowMessage(QStringLiteral("Der Ordner ") + QDir::toNativeSeparators(fFolderName)
                                    + QStringLiteral(" konnte nicht angelegt werden."));
      return;
    }
    Log(QDir::toNativeSeparators(fFolderName) + QStringLiteral(" als Exportordner ausgewählt"));
    const QDate woche = fUi->SpielwocheSelectionFrame->NormDate();
    // Collecting has to come before the number check, which reads the table built here.
    if (!Sammeln(woche))
      return;
    // A missing number stops the run for all companies, before anything is exported or stamped.
    if (fUi->FFANrCheckBox->isChecked() && !FFANummernPruefen())
      return;
    std::vector<std::tuple<int, QString, QString, int>> firmen;
    {
      // The companies are read completely and the query is closed with this block, before the
      // exports start running statements of their own on the session.
      const int gewaehlt = VPFSchluessel(fUi->VPFFirmaComboBox);
      // a template named exactly like the company (without regard to case) is its own
      QSqlQuery query = noxGlobals->Run(
          QStringLiteral("SELECT f.VPFFirmaID, f.VPFFirma, COALESCE(f.EMail, ''), COALESCE((SELECT min(r.RADOQueryID) "
                         "FROM RADOQuery r WHERE r.RADOFolderID = ? AND r.RADOQueryName = f.VPFFirma), 0) "
                         "FROM VPFFirma f ")
              + (gewaehlt > 0 ? QStringLiteral("WHERE f.VPFFirmaID = ") + QString::number(gewaehlt) : QString())
              + QStringLiteral(" ORDER BY f.VPFFirma"),
          {kVPFOrdner});
      while (query.next())
        firmen.emplace_back(query.value(0).toInt(), query.value(1).toString(), query.value(2).toString().trimmed(),
                            query.value(3).toInt());
    }
    // A company without rows is skipped inside, and an error of the report engine is logged there,
    // so the next company still gets its export.
    for (const auto& [id, firma, eMail, vorlage] : firmen)
      FirmaExportieren(id, firma, eMail, vorlage, woche);
    QFile log(QDir(fFolderName).filePath(QStringLiteral("Log.txt")));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate) || log.write(fUi->Memo->toPlainText().toUtf8()) < 0)
      noxFormServices().ShowMessage(QStringLiteral("Die Datei ") + QDir::toNativeSeparators(log.fileName())
                                    + QStringLiteral(" konnte nicht geschrieben werden."));
  });
}

// The condition is inserted as text while timeStamp is the only bound value, so `where` must not
// contain a placeholder of its own. Its column names can stay unqualified because the lateral
// subquery adds just the one column Namen.
int VPFExportTabelleAnlegen(const QDateTime& timeStamp, const QString& where)
{
  // one transaction: the table is replaced whole, and its catalog rows are flushed once
  TTransactionScope transaction(*noxGlobals);
  // The schema prefix limits the drop to the session's own temporary table; a permanent table of
  // the same name is never touched.
  ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS pg_temp.tmp_vpfexport"));
  // string_showcode: the names of every kind of show with the row's code; none for the plain
  // codes 0 and 1. The texts are sorted without regard to case by the database's collation for
  // names: compared as citext, each comparison lowers both sides again, and lowering them once
  // per row cost more than the whole sort does now.
  ExecSQLCommand(
      QStringLiteral("CREATE TEMP TABLE tmp_vpfexport AS SELECT CAST(? AS timestamp(3)) AS \"timestamp\", q.*, "
                     "CAST(sc.Namen AS text) AS string_showcode FROM qryVPFListe q "
                     "LEFT JOIN LATERAL (SELECT string_agg(v.Vorstellungsart, ',' ORDER BY v.VorstellungsartID) "
                     "AS Namen FROM qryVorstellungsart v WHERE q.showcode > 1 AND v.showcode = q.showcode) sc "
                     "ON true ")
          + where
          + QStringLiteral(" ORDER BY code_external_distributor::text COLLATE noxCOLLATION, "
                           "string_title::text COLLATE noxCOLLATION, booking_year, booking_no, booking_week"),
      {timeStamp});
  // The aggregate subquery yields exactly one row per booking, even when no name matches, so this
  // is the number of rows of qryVPFListe that met the condition.
  const int rows = ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_vpfexport"));
  transaction.Commit();
  return rows;
}

bool TVPFListeFilterForm::Sammeln(const QDate& woche)
{
  if (VPFExportTabelleAnlegen(fTimeStamp, SQLWhere(woche)) == 0) {
    noxFormServices().ShowMessage(QStringLiteral("Keine Daten gefunden"));
    return false;
  }
  return true;
}

// Works on booking rows, not on distinct cinemas, so a cinema with three bookings and no number is
// reported three times. A null number counts like 0.
bool TVPFListeFilterForm::FFANummernPruefen()
{
  QStringList funde;
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT string_cinema, COALESCE(code_ffa_cinema, 0), "
                                                   "COALESCE(code_ffa_screen, 0), string_screen FROM tmp_vpfexport "
                                                   "ORDER BY string_cinema, string_screen"));
  // The size is tested before the next row is fetched. A row can add two findings, so 19 can still
  // become 21.
  while (funde.size() < kMaxFunde && query.next()) {
    if (query.value(1).toInt() == 0)
      funde << query.value(0).toString() + QStringLiteral(": fehlende FFA-Nr für Theater");
    if (query.value(2).toInt() == 0)
      funde << query.value(0).toString() + QLatin1Char('-') + query.value(3).toString()
                   + QStringLiteral(": fehlende FFA-Nr für Haus");
  }
  if (funde.isEmpty())
    return true;
  // Replaces the log lines written so far, leaving just the findings on screen.
  fUi->Memo->setPlainText(funde.join(QLatin1Char('\n')) + QStringLiteral("\n..."));
  return false;
}

void TVPFListeFilterForm::FirmaExportieren(int firmaID, const QString& firma, const QString& eMail, int vorlage,
                                           const QDate& woche)
{
  // The same text serves the count here and the template's query, where the table name keeps the
  // column unambiguous; the template must therefore refer to the table as tmp_vpfexport.
  const QString where = QStringLiteral(" WHERE tmp_vpfexport.VPFFirmaID = ") + QString::number(firmaID);
  if (ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_vpfexport ") + where) == 0)
    return;
  const TnoxReportServices& engine = noxReportServices();
  TRADOAuftrag auftrag;
  // Exportieren passes 0 when no template bears the company's name.
  auftrag.RADOQueryID = vorlage > 0 ? vorlage : FDefaultFormularID;
  auftrag.Title = QStringLiteral("VPF-Bookings");
  auftrag.Subtitle = QStringLiteral("Spielwoche: ") + woche.toString(QStringLiteral("dd.MM.yyyy"))
                     + (fUi->ZweiWochenRadioButton->isChecked() ? QStringLiteral(" + 1 Woche") : QString());
  auftrag.SQLWhere = where;
  // one file per company in the run's folder, named after it
  static const QRegularExpression unerlaubt(QStringLiteral("[\\\\/:*?\"<>|]"));
  // replace changes the string in place, hence the copy of firma. The characters Windows forbids
  // in file names become underscores: "A/B: C" gives "A_B_ C".
  auftrag.Filepath = QDir(fFolderName).filePath(QString(firma).replace(unerlaubt, QStringLiteral("_")));
  auftrag.EMailTo = eMail;
  auftrag.Open = true;
  auftrag.DownloadTemplateFiles = true;
  // Stays false when the engine is unavailable or throws, since it is set only after ExecRADO has
  // returned. The stamping below depends on it.
  bool ok = false;
  if (!engine.ExecRADO) {
    Log(firma + QStringLiteral(": Der Export ist noch nicht verfügbar."));
  } else {
    try {
      Log(QDir::toNativeSeparators(engine.ExecRADO(auftrag)));
      ok = true;
    } catch (const std::exception& error) {
      Log(firma + QStringLiteral(": ") + ExceptionText(error));
    }
  }
  Log(ok ? QStringLiteral("Datei exportiert") : QStringLiteral("Export abgebrochen"));
  // Without a stamp the bookings keep their previous VPFDatum, so a failed export does not mark
  // them as reported.
  if (!ok || !fUi->ZeitstempelCheckBox->isChecked()) {
    Log(QStringLiteral("Kein Zeitstempel gesetzt"));
    return;
  }
  Log(QStringLiteral("Setze Zeitstempel"));
  // The CASE has no ELSE, so booking_cancelled = 1 yields NULL and clears VPFDatum, while 0 takes
  // the run's time from the table. The company condition confines the update to the rows just
  // exported; companies later in the loop are stamped after their own export.
  ExecSQLCommand(
      QStringLiteral("UPDATE Einsatz e SET VPFDatum = CASE WHEN x.booking_cancelled = 0 THEN x.\"timestamp\" END "
                     "FROM tmp_vpfexport x WHERE x.VPFFirmaID = ? AND e.EinsatzID = x.booking_id"),
      {firmaID});
}
