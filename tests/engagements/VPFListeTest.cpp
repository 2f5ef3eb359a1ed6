// The VPF booking export with a recording double of the query engine: one export per company with
// its own or the default template into the run's folder named by the server's clock, the stamps
// (cleared for a reported cancellation), a second run that reports only what is new, the
// film-board check that stops at 20 findings and writes nothing, and the e-mail refusal.

#include "VersandlisteTestSupport.h"

#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "engagements/VPFListeFilterDialog.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxImplicitSession.h"
#include "support/TFormServicesRecorder.h"

#include "framework/util/noxUtilFunctions.h"
#include "ui_VPFListeFilterForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QPushButton>

namespace {

// Runs the export form against a database while a lambda in place of ExecRADO collects the orders.
// SetUp assigns one film to each of two companies, and each test adds bookings, opens the form
// through Dialog() and calls Exportieren(). The outcome is then read from four places: the
// recorded orders, the session table tmp_vpfexport, the VPFDatum stamp of the engagements and
// Log.txt in the run's folder. Stamps carry over from one run to the next within a test, so the
// order of the exports matters.
class TVPFListeTest : public TVersandlisteTest
{
protected:
  void SetUp() override
  {
    TVersandlisteTest::SetUp();
    // Alpha has a mail address and Beta has none, which gives one order with a recipient and one
    // without.
    Alpha = Insert(QStringLiteral("INSERT INTO VPFFirma (VPFFirma, EMail) VALUES ('VPF Alpha', 'vpf@alpha.example') "
                                  "RETURNING VPFFirmaID"));
    Beta = Insert(QStringLiteral("INSERT INTO VPFFirma (VPFFirma) VALUES ('VPF Beta') RETURNING VPFFirmaID"));
    noxGlobals->Run(
        QStringLiteral("INSERT INTO FilmVPF (FilmID, VPFFirmaID, VPFBookingSchemeID) VALUES (?, ?, 0), (?, ?, 0)"),
        {FilmID, Alpha, ZweiterFilm, Beta});
    // Theatre and house get film-board numbers so that a booking has no findings unless a test
    // sets them back to 0.
    noxGlobals->Run(QStringLiteral("UPDATE Theater SET FFANr = 123 WHERE TheaterID = ?"), {Kino.TheaterID});
    noxGlobals->Run(QStringLiteral("UPDATE Haus SET FFANr = 1 WHERE HausID = ?"), {Kino.HausID});
    // the demo bookings report to nobody here
    noxGlobals->Run(QStringLiteral("DELETE FROM FilmVPF WHERE FilmID NOT IN (?, ?)"), {FilmID, ZweiterFilm});
    Standard = Vorlage(QStringLiteral("vpf"));
    noxReportServices().ExecRADO = [this](const TRADOAuftrag& auftrag) -> QString {
      Auftraege << auftrag;
      return auftrag.Filepath + QStringLiteral(".pdf");
    };
    ASSERT_TRUE(Ordner.isValid());
  }
  // Puts a template into the folder the export searches. The name decides its role: "vpf" is the
  // default, and "vpf alpha" belongs to the company VPF Alpha, matched without regard to case.
  int Vorlage(const QString& name)
  {
    return Insert(
        QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID) VALUES (?, 800006) RETURNING RADOQueryID"),
        {name});
  }
  // The folder callback is replaced before anything else, so no folder dialog can block the test.
  // Preparation comes before the choices, because it could otherwise overwrite them.
  std::unique_ptr<TVPFListeFilterForm> Dialog()
  {
    auto dialog = std::make_unique<TVPFListeFilterForm>();
    dialog->OrdnerWaehlen = [this](const QString&) { return Ordner.path(); };
    dialog->Vorbereiten();
    Ui::VPFListeFilterForm& c = dialog->Controls();
    c.VerleihlandComboBox->SetItemKey(Land);
    c.SpielwocheSelectionFrame->SetLandID(Land);
    c.SpielwocheSelectionFrame->SetInitialDate(Woche(1));
    TnoxComboBox* woche = c.SpielwocheSelectionFrame->SpielwocheComboBox();
    woche->setCurrentIndex(woche->findText(QStringLiteral("01.01.2026")));
    // Setting the index in code is not a user's action, so the frame's handler is called directly
    // to take over the picked week.
    c.SpielwocheSelectionFrame->SpielwocheComboBoxExitChange(woche);
    return dialog;
  }
  // Renders each exported row as booking/week with a suffix for cancellations, e.g. "9001/1
  // storniert". It reads the session table, which holds the rows of the latest export.
  static QStringList Exportiert()
  {
    QStringList zeilen;
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT booking_no, booking_week, booking_cancelled FROM tmp_vpfexport "
                                       "ORDER BY booking_no, booking_week"));
    while (query.next())
      zeilen << QStringLiteral("%1/%2%3").arg(query.value(0).toString(), query.value(1).toString(),
                                              query.value(2).toInt() ? QStringLiteral(" storniert") : QString());
    return zeilen;
  }
  // An unknown id gives an invalid QVariant, which also answers isNull() with true. A test for
  // "not stamped" therefore relies on passing an existing engagement.
  static QVariant VPFDatum(int id)
  {
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT VPFDatum FROM Einsatz WHERE EinsatzID = ?"), {id});
    return query.next() ? query.value(0) : QVariant();
  }
  // A log that cannot be opened reads as empty text, so a check for its content fails instead of
  // breaking off.
  QString LogText(const TVPFListeFilterForm& dialog) const
  {
    QFile file(QDir(dialog.FolderName()).filePath(QStringLiteral("Log.txt")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  TFormServicesRecorder Meldungen;
  QTemporaryDir Ordner;
  int Alpha = 0;
  int Beta = 0;
  int Standard = 0;
};

TEST_F(TVPFListeTest, EachCompanyGetsItsOwnOrTheDefaultTemplateAndItsRowsAreStamped)
{
  const int eigene = Vorlage(QStringLiteral("vpf alpha"));
  const QList<int> alpha = Buchung(9001, 1, 1, FilmID, Digital);
  const QList<int> beta = Buchung(9002, 1, 1, ZweiterFilm, Digital);
  // two kinds of show share code 5: the row names both
  const int omu = Insert(QStringLiteral("INSERT INTO Vorstellungsart (Vorstellungsart, showcode) VALUES ('OmU', 5), "
                                        "('Sneak', 5) RETURNING VorstellungsartID"));
  noxGlobals->Run(QStringLiteral("UPDATE Einsatz SET VorstellungsartID = ? WHERE EinsatzID = ?"), {omu, alpha[0]});
  auto dialog = Dialog();
  EXPECT_TRUE(dialog->Controls().OKButton->isEnabled());
  const QDateTime vorher = ExecSQLDateTime(QStringLiteral("SELECT localtimestamp"));
  dialog->Exportieren();
  ASSERT_EQ(Auftraege.size(), 2);
  // Alpha has a template of its own name and gets it; Beta has none and falls back to the default,
  // with an empty recipient.
  EXPECT_EQ(Auftraege[0].RADOQueryID, eigene);
  EXPECT_EQ(Auftraege[0].EMailTo, QStringLiteral("vpf@alpha.example"));
  EXPECT_EQ(Auftraege[0].SQLWhere, QStringLiteral(" WHERE tmp_vpfexport.VPFFirmaID = ") + QString::number(Alpha));
  EXPECT_EQ(Auftraege[1].RADOQueryID, Standard);
  EXPECT_TRUE(Auftraege[1].EMailTo.isEmpty());
  for (const TRADOAuftrag& a : Auftraege) {
    EXPECT_EQ(a.Title, QStringLiteral("VPF-Bookings"));
    EXPECT_EQ(a.Subtitle, QStringLiteral("Spielwoche: 01.01.2026"));
    EXPECT_TRUE(a.Filepath.startsWith(dialog->FolderName()));
  }
  // the run's folder carries the server's time of the run
  EXPECT_LE(std::abs(dialog->TimeStamp().secsTo(vorher)), 5);
  // A run at 14:03:09 on 5 January 2026 gives the folder vpf_20260105_140309.
  EXPECT_EQ(QDir(dialog->FolderName()).dirName(),
            QStringLiteral("vpf_") + dialog->TimeStamp().toString(QStringLiteral("yyyyMMdd_HHmmss")));
  // The remembered setting is the chosen base folder, not the subfolder created for this run.
  EXPECT_EQ(ReadPathSetting(QStringLiteral("VPFExport")), Ordner.path());
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_showcode FROM tmp_vpfexport WHERE booking_no = 9001")),
            QStringLiteral("OmU,Sneak"));
  // COALESCE makes the NULL visible: this booking was given no kind of show with a code, so its
  // text column stays empty.
  EXPECT_EQ(ExecSQLString(
                QStringLiteral("SELECT COALESCE(string_showcode, 'leer') FROM tmp_vpfexport WHERE booking_no = 9002")),
            QStringLiteral("leer"));
  // The stamps equal the form's time exactly, so rows, folder name and form can be matched to one
  // run.
  EXPECT_EQ(VPFDatum(alpha[0]).toDateTime(), dialog->TimeStamp());
  EXPECT_EQ(VPFDatum(beta[0]).toDateTime(), dialog->TimeStamp());
  const QString log = LogText(*dialog);
  EXPECT_EQ(log.count(QStringLiteral("Datei exportiert")), 2);
  EXPECT_EQ(log.count(QStringLiteral("Setze Zeitstempel")), 2);
  EXPECT_TRUE(log.contains(QStringLiteral("als Exportordner ausgewählt")));
}

TEST_F(TVPFListeTest, TwoWeeksTakeTheNextWeekAndASecondRunReportsOnlyNewBookingsAndCancellations)
{
  // The booking covers weeks 1 and 2, one engagement each, so alt[0] is the first week and alt[1]
  // the second.
  const QList<int> alt = Buchung(9001, 1, 2, FilmID, Digital);
  auto dialog = Dialog();
  dialog->Exportieren();
  EXPECT_EQ(Exportiert(), QStringList{QStringLiteral("9001/1")});
  dialog->Controls().ZweiWochenRadioButton->setChecked(true);
  dialog->Exportieren();
  // Week 1 was stamped by the first export, so the range of two weeks adds only week 2.
  EXPECT_EQ(Exportiert(), QStringList{QStringLiteral("9001/2")});
  EXPECT_EQ(Auftraege.last().Subtitle, QStringLiteral("Spielwoche: 01.01.2026 + 1 Woche"));

  // one week again: the stamped booking is left out, a cancellation is reported and loses its stamp
  dialog->Controls().EineWocheRadioButton->setChecked(true);
  const QList<int> neu = Buchung(9003, 1, 1, FilmID, Digital);
  // Only the first week is cancelled. It was already reported, so it returns marked as cancelled,
  // and its stamp is cleared afterwards.
  noxGlobals->Run(QStringLiteral("UPDATE Einsatz SET Stornodatum = DATE '2025-12-30' WHERE EinsatzID = ?"), {alt[0]});
  dialog->Exportieren();
  EXPECT_EQ(Exportiert(), (QStringList{QStringLiteral("9001/1 storniert"), QStringLiteral("9003/1")}));
  EXPECT_TRUE(VPFDatum(alt[0]).isNull());
  EXPECT_EQ(VPFDatum(neu[0]).toDateTime(), dialog->TimeStamp());

  // without the stamps nothing is marked
  dialog->Controls().ZeitstempelCheckBox->setChecked(false);
  const QList<int> ohne = Buchung(9004, 1, 1, FilmID, Digital);
  dialog->Exportieren();
  EXPECT_TRUE(VPFDatum(ohne[0]).isNull());
  EXPECT_TRUE(LogText(*dialog).contains(QStringLiteral("Kein Zeitstempel gesetzt")));
}

// The templates read the session table in the order it was filled: by distributor and title as
// names compare (without regard to case, umlauts with their letter), then by booking.
TEST_F(TVPFListeTest, RowsAreFilledByTitleWithoutRegardToCaseThenByBooking)
{
  const int dritterFilm = Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) "
                                                "VALUES ('Ärger', 'Ärger', 4713, 1) RETURNING FilmID"));
  noxGlobals->Run(QStringLiteral("INSERT INTO FilmVPF (FilmID, VPFFirmaID, VPFBookingSchemeID) VALUES (?, ?, 0)"),
                  {dritterFilm, Beta});
  // Both films move to distributor 1, that of the third film, so the distributor cannot decide the
  // order. The first parameter feeds the CASE and the other two the IN list.
  noxGlobals->Run(
      QStringLiteral("UPDATE Film SET VerleihID = 1, Titel = CASE FilmID WHEN ? THEN 'ALPHA' ELSE 'alpha' END "
                     "WHERE FilmID IN (?, ?)"),
      {FilmID, FilmID, ZweiterFilm});
  Buchung(9001, 1, 1, dritterFilm, Digital);
  Buchung(9002, 1, 1, FilmID, Digital);
  Buchung(9003, 1, 1, ZweiterFilm, Digital);
  Dialog()->Exportieren();
  QStringList reihenfolge;
  // An ORDER BY here would hide the order being tested.
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT booking_no FROM tmp_vpfexport"));
  while (query.next())
    reihenfolge << query.value(0).toString();
  // "ALPHA" and "alpha" count as equal, so booking 9002 precedes 9003. "Ärger" compares like
  // "arger" and follows, since r comes after l, although its booking number is the lowest.
  EXPECT_EQ(reihenfolge, (QStringList{QStringLiteral("9002"), QStringLiteral("9003"), QStringLiteral("9001")}));
}

TEST_F(TVPFListeTest, FilmBoardCheckStopsAtTwentyFindingsAndWritesNothing)
{
  noxGlobals->Run(QStringLiteral("UPDATE Theater SET FFANr = 0 WHERE TheaterID = ?"), {Kino.TheaterID});
  noxGlobals->Run(QStringLiteral("UPDATE Haus SET FFANr = 0 WHERE HausID = ?"), {Kino.HausID});
  QList<int> ids;
  // Each booking yields two findings, one for the theatre and one for the house, so eleven would
  // give 22. The check ends after 20, and the closing "..." makes 21 lines.
  for (int i = 0; i < 11; ++i)
    ids += Buchung(9001 + i, 1, 1, FilmID, Digital);
  auto dialog = Dialog();
  dialog->Controls().FFANrCheckBox->setChecked(true);
  dialog->Exportieren();
  EXPECT_TRUE(Auftraege.isEmpty());
  const QStringList zeilen = dialog->Controls().Memo->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(zeilen.size(), 21);
  EXPECT_EQ(zeilen[0], QStringLiteral("Hafenkino: fehlende FFA-Nr für Theater"));
  EXPECT_EQ(zeilen[1], QStringLiteral("Hafenkino-Saal 1: fehlende FFA-Nr für Haus"));
  EXPECT_EQ(zeilen.last(), QStringLiteral("..."));
  EXPECT_FALSE(QFile::exists(QDir(dialog->FolderName()).filePath(QStringLiteral("Log.txt"))));
  for (int id : ids)
    EXPECT_TRUE(VPFDatum(id).isNull());

  // numbers present: the check passes and the export runs
  noxGlobals->Run(QStringLiteral("UPDATE Theater SET FFANr = 5 WHERE TheaterID = ?"), {Kino.TheaterID});
  noxGlobals->Run(QStringLiteral("UPDATE Haus SET FFANr = 2 WHERE HausID = ?"), {Kino.HausID});
  dialog->Exportieren();
  EXPECT_EQ(Auftraege.size(), 1);
}

TEST_F(TVPFListeTest, AFailedRunIsLoggedAndNotStamped)
{
  Buchung(9001, 1, 1, FilmID, Digital);
  const QList<int> beta = Buchung(9002, 1, 1, ZweiterFilm, Digital);
  auto dialog = Dialog();
  // Replaces the recording lambda after the form is prepared, so every report of the export
  // throws.
  noxReportServices().ExecRADO = [](const TRADOAuftrag&) -> QString { throw ENoxError(QStringLiteral("kaputt")); };
  dialog->Exportieren();
  EXPECT_TRUE(VPFDatum(beta[0]).isNull());
  EXPECT_TRUE(
      LogText(*dialog).contains(QStringLiteral("VPF Beta: kaputt\nExport abgebrochen\nKein Zeitstempel gesetzt")));
}

TEST_F(TVPFListeTest, WithoutDefaultTemplateExportIsImpossibleAndNoRowsSayNoData)
{
  // No booking exists in this test, so the export ends with the message alone.
  auto dialog = Dialog();
  dialog->Exportieren();
  EXPECT_EQ(Meldungen.Messages, QStringList{QStringLiteral("Keine Daten gefunden")});
  noxGlobals->Run(QStringLiteral("DELETE FROM RADOQuery WHERE RADOQueryID = ?"), {Standard});
  // A new form is needed because the default template is looked for during preparation: the button
  // is already disabled without an export being started.
  auto ohne = Dialog();
  EXPECT_FALSE(ohne->Controls().OKButton->isEnabled());
  EXPECT_EQ(Meldungen.Messages.last(), QStringLiteral("Standardvorlage nicht gefunden!"));
}

} // namespace
