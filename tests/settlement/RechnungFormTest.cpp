// The invoice register on its own: the entries of its two searches, the lists of the searches, of
// the year and month buttons and of the criteria filter, the booking-number search (a list of
// numbers without any match included), the sort orders that keep the current invoice, "Bearbeiten"
// with the engagement's new invoice and the licence warning, the preview of stored documents and
// of drafts stamped "Entwurf", the export of the printed invoices in list order, and the panels.
// What the register reaches of the documents area runs through stand-ins of its services here; the
// program's own are used by the test of the started program.

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/pdf/PDFJoin.h"
#include "platform/report/PdfProbe.h"
#include "settlement/RechnungFilterFormUnit.h"
#include "settlement/RechnungFormUnit.h"
#include "settlement/RechnungServices.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/TBNrSelectionFrameUnit.h"
#include "shell/TBSuchenUnit.h"
#include "support/Screenshots.h"
#include "support/SessionCaches.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "ui_RechnungForm.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QWheelEvent>
#include <QtPdf/QPdfDocument>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// The fixture's download service gives this text as its reason, and the export tests expect it
// word for word above the invoices it applies to.
const QString kNichtGedruckt =
    QStringLiteral("Das Dokument wurde noch nicht gedruckt bzw. gespeichert und kann daher nicht angezeigt werden.");

// A one-page PDF with the text in a large font, as a print run stores it.
QByteArray Pdf(const QString& text)
{
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  // At 72 dots per inch one unit is one point, so the text below starts one inch from the left
  // edge of the paint area.
  writer.setResolution(72);
  QPainter painter(&writer);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
  painter.drawText(QPointF(72, 300), text);
  // Ending the painter makes the writer complete the document. Before that the byte array holds no
  // readable PDF.
  painter.end();
  return bytes;
}

// Gives the first column in the order of the result. The tests compare it with the register row by
// row, so the ORDER BY in the statement counts.
QList<int> Ids(const QString& sql, const QVariantList& werte = {})
{
  QList<int> ids;
  QSqlQuery query = noxGlobals->Run(sql, werte);
  while (query.next())
    ids << query.value(0).toInt();
  return ids;
}

class TRechnungFormTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // The fixture owns the loaded caches and gives them up in TearDown, after the form is gone.
    fCaches = LoadSessionCaches(Session());
    Session().SetUserIsAdmin(true);
    TRechnungServices& s = RechnungServices();
    // The text passed in is put right behind the view's name, so it has to bring its own WHERE or
    // be empty. The constant column Storniert is added to the view's columns.
    s.TempTabelleErstellen = [](const QString& where) {
      // The table is built under the same name on every call, and without the DROP the second
      // CREATE in a session would fail.
      ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS tmp_Rechnung"));
      ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE tmp_Rechnung AS SELECT r.*, 0 AS Storniert FROM "
                                    "(SELECT * FROM qryRechnung ")
                     + where + QStringLiteral(") r"));
    };
    // invoices have a template, estimate invoices none
    s.Vorlage = [this](int art, int) {
      // Kind 8 gets template 77. Any other kind gets 0, which the form has to report as a missing
      // template instead of rendering.
      fVorlagen << art;
      return art == 8 ? 77 : 0;
    };
    s.Rendern = [this](int vorlage, const QString& datei, const QString& sql) {
      // Counted before anything can fail, so the tests see every attempt to render, not only those
      // that wrote a file.
      ++fGerendert;
      EXPECT_EQ(vorlage, 77);
      QSqlQuery job = noxGlobals->Run(sql);
      // The first row of the statement names the invoice, so a draft of 4972 reads "Rechnung
      // 4972". ASSERT needs a function without return value, which this lambda is.
      ASSERT_TRUE(job.next());
      QFile file(datei);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(Pdf(QStringLiteral("Rechnung ") + job.value(QStringLiteral("Rechnungsnummer")).toString()));
    };
    // The files are really joined, in the order given, so the pages of the result show the order
    // in which the form passed them.
    s.PDFsZusammenfuegen = [](const QString& ziel, const QStringList& dateien) {
      QFile file(ziel);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(JoinPDFFiles(dateien));
    };
    // the stored document of a job, as the documents area writes it
    noxReportServices().DownloadTBDruckDokument = [](int id, const QString& datei, QString& grund) {
      // A job that does not exist and a job without a document are treated alike: the reason is
      // set and the answer is false.
      QSqlQuery job = noxGlobals->Run(QStringLiteral("SELECT DokumentPDF FROM TBDruck WHERE TBDruckID = ?"), {id});
      const QByteArray pdf = job.next() ? job.value(0).toByteArray() : QByteArray();
      if (pdf.isEmpty()) {
        grund = kNichtGedruckt;
        return false;
      }
      // QFile does not create missing folders, so opening the file would fail on the first
      // document of a new folder.
      QDir().mkpath(QFileInfo(datei).absolutePath());
      QFile file(datei);
      return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
    };
  }
  // The form is deleted while its services and caches still exist. If a test has already deleted
  // it, the QPointer is null and the delete does nothing.
  void TearDown() override
  {
    delete fForm;
    // Default objects drop the lambdas, two of which hold the address of this fixture and must not
    // outlive it.
    RechnungServices() = TRechnungServices();
    ResetReportServices();
    TBSuchenServices() = TTBSuchenServices();
    fCaches.reset();
    // The export folder is kept in the program settings and would outlast the test. A later export
    // test expects to start without one.
    ProgramSettings().remove(TRechnungForm::kPfadExport);
    TDatabaseTest::TearDown();
  }

  // Each call makes a new form and overwrites the pointer, so a test that opens a second one has
  // to delete the first itself.
  TRechnungForm& Open()
  {
    fForm = new TRechnungForm;
    fForm->resize(1180, 700);
    fForm->show();
    QApplication::processEvents();
    return *fForm;
  }

  struct TRechnung
  {
    int Nummer = 0;
    QDate Datum;
    bool Gedruckt = false;
    QString Dokument; // the stored PDF's text; none when empty
    int Art = 8;
    int TheaterID = 2;
  };
  // An engagement of its own with one invoice job; the job's key.
  static int Rechnung(int nummer, const QDate& datum, bool gedruckt = false, const QString& dokument = QString(),
                      int art = 8, int theaterID = 2)
  {
    const TRechnung r{nummer, datum, gedruckt, dokument, art, theaterID};
    // Static, so the count goes on through all tests of the run and each engagement has a booking
    // number of its own, beginning with 9101.
    static int tbNr = 9100;
    ++tbNr;
    // House and operator are taken from the cinema's own rows, so the cinema must exist, or the
    // SELECT inserts nothing. The run ends four days before the invoice date: an invoice of 3
    // April gets 24 to 30 March.
    const int einsatz = ExecSQLInt(
        QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                       "TerminVon, TerminBis, LMSatz, Rechnungsnummer, Belegdatum) SELECT ?, 1, ?, 16, t.TheaterID, "
                       "(SELECT min(HausID) FROM Haus h WHERE h.TheaterID = t.TheaterID), t.BetreiberID, ?, ?, 0.45, "
                       "?, ? FROM Theater t WHERE t.TheaterID = ? RETURNING EinsatzID"),
        {tbNr, r.Datum.year(), r.Datum.addDays(-10), r.Datum.addDays(-4), r.Nummer, r.Datum, r.TheaterID});
    // Being printed is expressed by Datum alone: 11 o'clock on the invoice date, or NULL for a
    // draft. The document is separate from it, so a job can be printed and still have no PDF.
    return ExecSQLInt(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Datum, "
                                     "DokumentPDF) VALUES (?, 1, ?, 2, ?, ?) RETURNING TBDruckID"),
                      {einsatz, r.Art, r.Gedruckt ? QVariant(QDateTime(r.Datum, QTime(11, 0))) : QVariant(),
                       r.Dokument.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(Pdf(r.Dokument))});
  }

  // The keys from top to bottom as the register lists them, so comparing them checks the order as
  // well as the selection.
  static QList<int> IDs(const TRechnungForm& form)
  {
    QList<int> ids;
    for (int row = 0; row < form.Liste().Count(); ++row)
      ids << form.Liste().Key(row);
    return ids;
  }
  // Looks the row up by key, because rows shift with order and selection. The check catches an
  // invoice that is not listed, but leaves only this helper, not the test.
  static void Gehe(TRechnungForm& form, int rechnungID)
  {
    form.SetCurrentRow(form.Liste().RowOfID(rechnungID));
    ASSERT_EQ(form.RechnungID(), rechnungID);
  }

  std::unique_ptr<TVirtualTableData> fCaches;
  QPointer<TRechnungForm> fForm;
  QList<int> fVorlagen;
  int fGerendert = 0;
};

} // namespace

TEST(RechnungSucheTest, TheEntriesOfBothSearchesReadAsTheirRanges)
{
  using B = TRechnungsnummernBereich;
  // The three values are first number, last number and year. A single number gives a range with
  // equal ends, and year 0 means that the entry named none.
  const struct
  {
    const char* Text;
    std::optional<B> Bereich;
  } nummern[] = {
      {"4711", B{4711, 4711, 0}},      {"4711/2023", B{4711, 4711, 2023}},
      {"4700-4711", B{4700, 4711, 0}}, {" 4700 - 4711/2023 ", B{4700, 4711, 2023}},
      {"4711/23", std::nullopt}, // a year has four digits
      {"RE 4711", std::nullopt},       {"", std::nullopt},
  };
  for (const auto& fall : nummern)
    EXPECT_EQ(RechnungsnummernLesen(QString::fromLatin1(fall.Text)), fall.Bereich) << fall.Text;

  // A fixed day, so that entries without a year fall into 2026 whenever the test runs.
  const QDate heute(2026, 6, 10);
  // Two-digit years belong to this century, and each end has its own: "28.12.25-3.1.26" runs from
  // 2025 into 2026. A single day is a range of one day.
  const struct
  {
    const char* Text;
    // Whether the text has the shape of a date entry at all. "31.02." has it but names no real
    // day, so it gives a range that is not valid; "April" gives no range.
    bool Passt;
    QDate Von, Bis;
    bool Gueltig;
  } daten[] = {
      {"3.4-5.4", true, QDate(2026, 4, 3), QDate(2026, 4, 5), true},
      {"3.4.23", true, QDate(2023, 4, 3), QDate(2023, 4, 3), true},
      {"3.4.2023 - 5.4.2023", true, QDate(2023, 4, 3), QDate(2023, 4, 5), true},
      {"3.4.", true, QDate(2026, 4, 3), QDate(2026, 4, 3), true},
      {"28.12.25-3.1.26", true, QDate(2025, 12, 28), QDate(2026, 1, 3), true},
      {"31.02.", true, QDate(), QDate(), false},
      {"1.1.2026 - 30.2.2026", true, QDate(2026, 1, 1), QDate(), false},
      {"3.4.023", true, QDate(), QDate(), false},
      {"April", false, QDate(), QDate(), false},
  };
  for (const auto& fall : daten) {
    SCOPED_TRACE(fall.Text);
    const std::optional<TDatumsbereich> bereich = DatumsbereichLesen(QString::fromLatin1(fall.Text), heute);
    ASSERT_EQ(bereich.has_value(), fall.Passt);
    // Without a range there is nothing further to compare, and reading the empty optional would be
    // undefined.
    if (!bereich)
      continue;
    EXPECT_EQ(bereich->Gueltig, fall.Gueltig);
    // The ends are a promise for valid ranges only. What an invalid one holds in them is left open
    // here.
    if (fall.Gueltig) {
      EXPECT_EQ(bereich->Von, fall.Von);
      EXPECT_EQ(bereich->Bis, fall.Bis);
    }
  }
}

TEST(RechnungSucheTest, AForeignPlaceShowsItsCountryCode)
{
  // A place in Germany and one without any country code both stay bare, so a missing code does not
  // leave empty brackets behind.
  EXPECT_EQ(RechnungOrtText(QStringLiteral("Graz"), QStringLiteral("AT")), QStringLiteral("Graz (AT)"));
  EXPECT_EQ(RechnungOrtText(QStringLiteral("Berlin"), QStringLiteral("DE")), QStringLiteral("Berlin"));
  EXPECT_EQ(RechnungOrtText(QStringLiteral("Berlin"), QString()), QStringLiteral("Berlin"));
}

TEST_F(TRechnungFormTest, TheNumberAndDateSearchesListTheirInvoices)
{
  const int jahr = QDate::currentDate().year();
  // Number 4711 exists in 2031 and 2032, which shows whether the year of an entry counts. The last
  // three lie in the current year because "3.4-5.4" names none, and 4802 is one day past its end.
  const int a4700 = Rechnung(4700, QDate(2031, 2, 1));
  const int a4711 = Rechnung(4711, QDate(2031, 4, 3));
  const int a4712 = Rechnung(4712, QDate(2031, 4, 6));
  const int b4711 = Rechnung(4711, QDate(2032, 4, 5));
  const int heuer3 = Rechnung(4800, QDate(jahr, 4, 3));
  const int heuer5 = Rechnung(4801, QDate(jahr, 4, 5));
  const int heuer6 = Rechnung(4802, QDate(jahr, 4, 6));
  const QSet<int> hier{a4700, a4711, a4712, b4711, heuer3, heuer5, heuer6};
  TRechnungForm& form = Open();
  const struct
  {
    bool Nummer;
    const char* Text;
    QList<int> Liste;
  } faelle[] = {
      {true, "4711/2031", {a4711}},        {true, "4700-4711", {b4711, a4711, a4700}},
      {true, "4700 - 4711/2032", {b4711}}, {false, "3.4-5.4", {heuer5, heuer3}},
      {false, "3.4.31", {a4711}},          {false, "3.4.2031 - 5.4.2032", {b4711, a4712, a4711}},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Text);
    // Year and month are pressed anew for each case, so that every search has something to reset.
    // The month is 0 after a search, so pressing 4 selects it and does not release it.
    form.JahrWaehlen(3);
    form.MonatWaehlen(4);
    const QString text = QString::fromLatin1(fall.Text);
    ASSERT_TRUE(fall.Nummer ? form.RechnungsnummerSuchen(text) : form.DatumSuchen(text));
    // demo invoices may lie in the date ranges too: the list is compared on the invoices made here
    QList<int> eigene = IDs(form);
    // Removing foreign keys keeps the order of the rest, so the newest-first order is still
    // checked.
    eigene.removeIf([&](int id) { return !hier.contains(id); });
    EXPECT_EQ(eigene, fall.Liste);
    // a search shows "Alle" and no month
    EXPECT_EQ(form.JahrAuswahl(), 0);
    EXPECT_EQ(form.MonatAuswahl(), 0);
  }

  // an impossible date says so and leaves the list as it is
  const QList<int> vorher = IDs(form);
  // Created after the searches, so it holds only what the two refused entries below report.
  TFormServicesRecorder meldungen;
  EXPECT_FALSE(form.DatumSuchen(QStringLiteral("31.02.")));
  EXPECT_EQ(meldungen.Messages, QStringList{TRechnungForm::kUngueltigesDatum});
  EXPECT_TRUE(meldungen.Errors.isEmpty());
  EXPECT_EQ(IDs(form), vorher);
  // a text that is no entry changes nothing but the buttons
  EXPECT_FALSE(form.RechnungsnummerSuchen(QStringLiteral("Rechnung")));
  EXPECT_EQ(IDs(form), vorher);
  // Still the message about 31.02.: an impossible date is announced, while a text that is no entry
  // is refused silently.
  EXPECT_EQ(meldungen.Messages.size(), 1);
}

TEST_F(TRechnungFormTest, TheYearAndMonthButtonsAndTheDistributorChooseTheList)
{
  const int jahr = QDate::currentDate().year();
  TRechnungForm& form = Open();
  const Ui::RechnungForm& ui = form.Controls();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Rechnungen"));
  // Buttons 1 to 3 stand for the year before last, last year and this year; choice 0 is "Alle".
  // The form opens on 3.
  EXPECT_EQ(ui.Jahr1Button->text(), QString::number(jahr - 2));
  EXPECT_EQ(ui.Jahr2Button->text(), QString::number(jahr - 1));
  EXPECT_EQ(ui.Jahr3Button->text(), QString::number(jahr));
  EXPECT_EQ(form.JahrAuswahl(), 3);
  // The order on opening: drafts come before printed invoices because their Gedruckt is 0, then
  // the newest date, then the highest number.
  const QString ordnung = QStringLiteral(" ORDER BY Gedruckt, Rechnungsdatum DESC, Rechnungsnummer DESC");
  // Asks the view directly, past the form. The 1=1 lets each condition begin with AND and lets an
  // empty one stand for the whole list.
  const auto erwartet = [&](const QString& bedingung) {
    return Ids(QStringLiteral("SELECT RechnungID FROM qryRechnung WHERE 1=1 ") + bedingung + ordnung);
  };
  const QString diesesJahr = QStringLiteral(" AND Rechnungsjahr = %1").arg(jahr);
  ASSERT_FALSE(IDs(form).isEmpty()) << "the demo data has invoices of this year";
  EXPECT_EQ(IDs(form), erwartet(diesesJahr));

  // Taken from the data, so the month is sure to have invoices and an empty list cannot pass by
  // chance.
  const int monat =
      ExecSQLInt(QStringLiteral("SELECT min(Rechnungsmonat) FROM qryRechnung WHERE Rechnungsjahr = ?"), {jahr});
  form.MonatWaehlen(monat);
  EXPECT_EQ(form.MonatAuswahl(), monat);
  EXPECT_EQ(IDs(form), erwartet(diesesJahr + QStringLiteral(" AND Rechnungsmonat = %1").arg(monat)));
  // the month pressed again: no month
  form.MonatWaehlen(monat);
  EXPECT_EQ(form.MonatAuswahl(), 0);
  EXPECT_EQ(IDs(form), erwartet(diesesJahr));
  // one month down at most
  form.MonatWaehlen(2);
  // Pressing another month while 2 is down replaces it; only the same month pressed again would
  // clear the choice.
  form.MonatWaehlen(monat == 3 ? 4 : 3);
  EXPECT_EQ(form.MonatAuswahl(), monat == 3 ? 4 : 3);

  // Changing the year keeps the month that is down, so both conditions are expected together.
  form.JahrWaehlen(1);
  EXPECT_EQ(
      IDs(form),
      erwartet(
          QStringLiteral(" AND Rechnungsjahr = %1 AND Rechnungsmonat = %2").arg(jahr - 2).arg(form.MonatAuswahl())));
  // The month would survive the change to "Alle", so it is released first by pressing it again.
  // Only then is the list without any condition.
  form.MonatWaehlen(form.MonatAuswahl());
  form.JahrWaehlen(0);
  EXPECT_EQ(IDs(form), erwartet(QString()));
  EXPECT_GE(ExecSQLInt(QStringLiteral("SELECT count(DISTINCT Rechnungsjahr) FROM qryRechnung WHERE Rechnungsjahr "
                                      "BETWEEN ? AND ?"),
                       {jahr - 2, jahr}),
            3)
      << "the demo data has invoices of three years";

  // a distributor chosen: its invoices only; the searches keep it
  const int verleih = ExecSQLInt(QStringLiteral("SELECT min(VerleihID) FROM qryRechnung WHERE VerleihID > 1"));
  // The key is checked after setting it, since a distributor missing from the list would leave
  // another choice standing. SchnellFilter then rebuilds the list with it.
  ui.VerleihIDComboBox->SetItemKey(verleih);
  ASSERT_EQ(ui.VerleihIDComboBox->ItemKey(), verleih);
  form.SchnellFilter();
  EXPECT_EQ(IDs(form), erwartet(QStringLiteral(" AND VerleihID = %1").arg(verleih)));
  // The range leaves year and month out, so the distributor is the one condition besides the
  // numbers.
  EXPECT_TRUE(form.RechnungsnummerSuchen(QStringLiteral("1-99999")));
  EXPECT_EQ(IDs(form), Ids(QStringLiteral("SELECT RechnungID FROM qryRechnung WHERE VerleihID = ? AND "
                                          "Rechnungsnummer BETWEEN 1 AND 99999")
                               + ordnung,
                           {verleih}));
}

TEST_F(TRechnungFormTest, SortingKeepsTheCurrentInvoice)
{
  TRechnungForm& form = Open();
  form.JahrWaehlen(0);
  ASSERT_GE(form.Liste().Count(), 5);
  // An invoice from the middle is likely to change its row with the order, so keeping it has to go
  // by key and not by row.
  const int mitte = form.Liste().Key(form.Liste().Count() / 2);
  Gehe(form, mitte);
  // The keys count from 1, the entries of the combo box from 0. The opening order comes last, so
  // that each step really changes the order.
  const struct
  {
    int Schluessel;
    const char* Ordnung;
  } faelle[] = {{3, "Betreiber, Rechnungsdatum DESC, Rechnungsnummer DESC"},
                {2, "Rechnungsdatum DESC, Rechnungsnummer DESC"},
                {1, "Gedruckt, Rechnungsdatum DESC, Rechnungsnummer DESC"}};
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Schluessel);
    form.Controls().SortierungComboBox->setCurrentIndex(fall.Schluessel - 1);
    EXPECT_EQ(IDs(form),
              Ids(QStringLiteral("SELECT RechnungID FROM qryRechnung ORDER BY ") + QString::fromLatin1(fall.Ordnung)));
    EXPECT_EQ(form.RechnungID(), mitte);
  }
}

TEST_F(TRechnungFormTest, EditingGoesToTheEngagementsNewInvoiceAndWarnsForALicenceSettledOne)
{
  // The warning needs both a saved change and an engagement already settled. The third case has
  // the settlement but leaves the dialog without saving.
  const struct
  {
    bool Gespeichert;
    bool Lizenzabgerechnet;
    bool Warnung;
  } faelle[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& fall : faelle) {
    SCOPED_TRACE(testing::Message() << fall.Gespeichert << fall.Lizenzabgerechnet);
    const int alt = Rechnung(4900, QDate::currentDate(), true, QStringLiteral("Rechnung 4900"));
    const int einsatz = ExecSQLInt(QStringLiteral("SELECT EinsatzID FROM TBDruck WHERE TBDruckID = ?"), {alt});
    // Lizenzdatum is the mark of a settled licence. It is set before the form opens.
    if (fall.Lizenzabgerechnet)
      ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Lizenzdatum = localtimestamp WHERE EinsatzID = ?"), {einsatz});
    TRechnungForm& form = Open();
    ASSERT_TRUE(form.RechnungsnummerSuchen(QStringLiteral("4900")));
    Gehe(form, alt);
    // Stays the old key when nothing is saved, so the same check below covers both outcomes: the
    // form either moves to the new invoice or stays where it was.
    int neu = alt;
    // Takes the place of the settlement dialog. The form has to pass the engagement's key, not
    // that of the invoice, and itself as the parent.
    form.AbrechnungDialog = [&](int id, QWidget* parent) {
      EXPECT_EQ(id, einsatz);
      EXPECT_EQ(parent, &form);
      if (!fall.Gespeichert)
        return false;
      // the save wrote a correction: a new invoice job under the same number
      neu = ExecSQLInt(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart) VALUES (?, 1, "
                                      "8, 2) RETURNING TBDruckID"),
                       {id});
      return true;
    };
    TFormServicesRecorder meldungen;
    form.BearbeitenAction->trigger();
    EXPECT_EQ(form.RechnungID(), neu);
    EXPECT_EQ(form.Liste().RowOfID(neu) >= 0, true);
    if (fall.Warnung) {
      ASSERT_EQ(meldungen.Messages.size(), 1);
      // Only this sentence is required, so the message may say more around it.
      EXPECT_TRUE(meldungen.Messages[0].contains(
          QStringLiteral("Sie haben Daten für einen Einsatz geändert, der bereits Lizenzabgerechnet wurde.")));
    } else {
      EXPECT_TRUE(meldungen.Messages.isEmpty());
    }
    // The form goes before its rows do. Without the DELETE the jobs of this round would turn up in
    // the next round's search for 4900.
    delete fForm;
    ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck WHERE EinsatzID = ?"), {einsatz});
  }
}

TEST_F(TRechnungFormTest, TheBookingNumberSearchListsTheViewAndAListWithoutMatchIsEmpty)
{
  const int a = Rechnung(4950, QDate(2031, 3, 1));
  const int b = Rechnung(4951, QDate(2031, 3, 2));
  // The numbers are typed in the form in which the view displays them, not put together from their
  // parts.
  const QString tbA = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryRechnung WHERE RechnungID = ?"), {a});
  const QString tbB = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryRechnung WHERE RechnungID = ?"), {b});
  TRechnungForm& form = Open();
  TTBSuchenDialog dialog;
  TFormServicesRecorder meldungen;

  dialog.MultiForm()->Memo()->setPlainText(tbB + QStringLiteral("\n\n  ") + tbA + QStringLiteral(" \n"));
  EXPECT_TRUE(form.TBSucheAnwenden(dialog, kTBSuchenAlle));
  // Blank lines and blanks around a number do not matter. The list has a before b although b is
  // newer and was typed first: the search does not yet follow the chosen sort order, which would
  // give b before a.
  EXPECT_EQ(IDs(form), (QList<int>{a, b}));
  EXPECT_TRUE(form.ListSQL().startsWith(QStringLiteral("select * from qryRechnung ")));

  // no engagement carries the numbers: nothing listed, and no error
  dialog.MultiForm()->Memo()->setPlainText(QStringLiteral("99998-1/31\n99999-2/31"));
  // True although nothing matches: the search was carried out, and its result is an empty list.
  EXPECT_TRUE(form.TBSucheAnwenden(dialog, kTBSuchenAlle));
  EXPECT_EQ(form.Liste().Count(), 0);
  // PostgreSQL rejects IN () as a syntax error, so a search without any match needs another
  // condition.
  EXPECT_FALSE(form.ListSQL().contains(QStringLiteral("IN ()")));
  EXPECT_TRUE(meldungen.Errors.isEmpty());
  EXPECT_TRUE(meldungen.Messages.isEmpty());
  // the sort order applies to the searched list, which stays
  dialog.MultiForm()->Memo()->setPlainText(tbA + QStringLiteral("\n") + tbB);
  ASSERT_TRUE(form.TBSucheAnwenden(dialog, kTBSuchenAlle));
  // Entry 1 is the order by date, newest first, so the same two invoices now change places.
  form.Controls().SortierungComboBox->setCurrentIndex(1);
  EXPECT_EQ(IDs(form), (QList<int>{b, a}));

  // one number: a booking, an invoice number of a year, or one that does not exist
  const int aEinsatz = ExecSQLInt(QStringLiteral("SELECT EinsatzID FROM TBDruck WHERE TBDruckID = ?"), {a});
  const int tbNr = ExecSQLInt(QStringLiteral("SELECT TBNr FROM Einsatz WHERE EinsatzID = ?"), {aEinsatz});
  // The rows build on each other. A number that is not found leaves the list alone, so the last
  // two expect {a}, the list left by the row with the engagement's ID.
  const struct
  {
    QString Eingabe;
    bool Gefunden;
    QList<int> Liste;
    QString Meldung;
  } einzeln[] = {
      {QStringLiteral("%1 1 2031").arg(tbNr), true, {a}, QString()},
      {QStringLiteral("RE 4951/2031"), true, {b}, QString()},
      {QStringLiteral("ID %1").arg(aEinsatz), true, {a}, QString()},
      {QStringLiteral("99999 1 2031"), false, {a}, QStringLiteral("99999-1/2031 nicht vorhanden")},
      {QStringLiteral("RE 99999/2031"), false, {a}, QStringLiteral("Rechnungsnummer 99999 nicht vorhanden")},
  };
  for (const auto& fall : einzeln) {
    SCOPED_TRACE(fall.Eingabe.toStdString());
    meldungen.Messages.clear();
    dialog.Frame()->TBNrEdit()->setText(fall.Eingabe);
    // A single number goes through the dialog's OK handling before the form applies it as
    // Accepted. The list searches above were applied directly with kTBSuchenAlle.
    dialog.OKButtonClick();
    EXPECT_EQ(form.TBSucheAnwenden(dialog, QDialog::Accepted), fall.Gefunden);
    EXPECT_EQ(IDs(form), fall.Liste);
    // With no message recorded the join is empty, so the found rows also check that nothing was
    // reported.
    EXPECT_EQ(meldungen.Messages.join(u'|'), fall.Meldung);
    if (fall.Gefunden) {
      EXPECT_EQ(form.RechnungID(), fall.Liste.front());
    }
  }
}

TEST_F(TRechnungFormTest, TheFilterChoosesByTheOperatorsCountryNotTheCinemas)
{
  // a German cinema whose operator lives in Zurich, and a Swiss cinema
  const int zuerich = ExecSQLInt(QStringLiteral("SELECT a.OrtID FROM Theater t JOIN Adresse a ON a.AdresseID = "
                                                "t.AdresseID WHERE t.TheaterID = 13"));
  const int schweiz = ExecSQLInt(QStringLiteral("SELECT bz.VerleihlandID FROM Ort o JOIN Bezirk bz USING (BezirkID) "
                                                "WHERE o.OrtID = ?"),
                                 {zuerich});
  const int betreiber = ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Theater WHERE TheaterID = 2"));
  const int adresse = ExecSQLInt(QStringLiteral("INSERT INTO Adresse (Strasse, OrtID) VALUES ('Limmatquai 1', ?) "
                                                "RETURNING AdresseID"),
                                 {zuerich});
  // From here on the operator of cinema 2 and the cinema itself are in different countries, which
  // is what tells the two country criteria apart.
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET AdresseID = ? WHERE BetreiberID = ?"), {adresse, betreiber});
  const int deutschesKino = Rechnung(4960, QDate(2031, 5, 1), false, QString(), 8, 2);
  const int schweizerKino = Rechnung(4961, QDate(2031, 5, 2), false, QString(), 8, 13);

  TRechnungForm& form = Open();
  // Stands in for the user at the filter dialog: it adds two choices to the tree and confirms with
  // true. Both have to hold, country of the operator and year 2031.
  form.FilterDialogZeigen = [&](TRechnungFilterForm& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rechnungen"));
    TFilterTreeItem* node = dialog.FindKriteriumNode(RechnungFilterID::LandBetreiber);
    EXPECT_EQ(node->Kriterium()->Bezeichnung, QStringLiteral("Land (Betreiber)"));
    TFilterAuswahl auswahl;
    auswahl.OperatorToken = QStringLiteral("=");
    auswahl.Text = QStringLiteral("Schweiz");
    auswahl.Value = QString::number(schweiz);
    // The field comes from the criterion itself. For the second choice it is replaced along with
    // text and value, while the operator "=" is kept.
    auswahl.Feldname = node->Kriterium()->Feldname;
    dialog.AddAuswahl(node, auswahl);
    TFilterTreeItem* jahr = dialog.FindKriteriumNode(RechnungFilterID::Rechnungsjahr);
    auswahl.Text = QStringLiteral("2031");
    auswahl.Value = QStringLiteral("2031");
    auswahl.Feldname = jahr->Kriterium()->Feldname;
    dialog.AddAuswahl(jahr, auswahl);
    return true;
  };
  // A distributor is chosen beforehand, so that the filter has something to clear.
  form.Controls().VerleihIDComboBox->SetItemKey(1);
  form.FilterAction->trigger();
  EXPECT_LE(form.Controls().VerleihIDComboBox->ItemKey(), 0);
  EXPECT_EQ(form.Controls().VerleihIDComboBox->currentIndex(), 0);
  EXPECT_EQ(form.JahrAuswahl(), 0);
  QList<int> ids = IDs(form);
  EXPECT_TRUE(ids.contains(deutschesKino));
  // the Swiss cinema's operator stays in Germany
  EXPECT_EQ(ids.contains(schweizerKino),
            ExecSQLInt(QStringLiteral("SELECT LandID FROM qryRechnung WHERE RechnungID = ?"), {schweizerKino})
                == schweiz);
  // The cinema's own country is still 1. A filter on that field would have left this invoice out,
  // so its place in the list shows that the operator's field was used.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT VerleihlandID FROM qryRechnung WHERE RechnungID = ?"), {deutschesKino}),
            1);

  // every criterion of the tree, with its field
  TRechnungFilterForm& dialog = form.FilterForm();
  // The order of the rows is the order expected in the tree and does not follow the numbers.
  // Operator and cinema have separate country fields, LandID and VerleihlandID.
  const struct
  {
    int GID;
    const char* Caption;
    const char* Feld;
  } kriterien[] = {{160001, "Verleih", "VerleihID"},
                   {160002, "Rechnungsdatum", "Rechnungsdatum"},
                   {160009, "Rechnungsnummer", "Rechnungsnummer"},
                   {160010, "Rechnungsjahr", "Rechnungsjahr"},
                   {160012, "Titel", "FilmID"},
                   {160003, "Konzern", "KonzernID"},
                   {160004, "Betreiber", "BetreiberID"},
                   {160008, "Theater", "TheaterID"},
                   {160005, "Kundennummer", "Kundennummer"},
                   {160006, "Land (Betreiber)", "LandID"},
                   {160007, "Land (Theater)", "VerleihlandID"}};
  // The loop takes its count from the table, so a shorter list of criteria would be read past its
  // end without this ASSERT.
  ASSERT_EQ(dialog.Kriterien().size(), std::size(kriterien));
  for (size_t i = 0; i < std::size(kriterien); ++i) {
    const TFilterKriterium* k = dialog.Kriterien()[qsizetype(i)];
    EXPECT_EQ(k->Bezeichnung, QString::fromUtf8(kriterien[i].Caption));
    EXPECT_EQ(k->Feldname, QString::fromLatin1(kriterien[i].Feld));
    // Compares addresses: the tree node has to refer to the very criterion in the list, not to a
    // copy of it.
    EXPECT_EQ(dialog.FindKriteriumNode(kriterien[i].GID)->Kriterium(), k);
  }
}

TEST_F(TRechnungFormTest, ThePreviewShowsTheStoredDocumentOrAStampedDraft)
{
  // One invoice for each outcome of the preview: stored document, printed without document, draft
  // with a template, and kind 9, for which the fixture has no template.
  const int mitDokument = Rechnung(4970, QDate(2031, 6, 3), true, QStringLiteral("Gespeicherte 4970"));
  const int ohneDokument = Rechnung(4971, QDate(2031, 6, 2), true);
  const int entwurf = Rechnung(4972, QDate(2031, 6, 1));
  const int schaetzung = Rechnung(4973, QDate(2031, 5, 31), false, QString(), 9);
  TRechnungForm& form = Open();
  ASSERT_TRUE(form.RechnungsnummerSuchen(QStringLiteral("4970-4973/2031")));
  EXPECT_EQ(fGerendert, 0) << "a refresh renders no draft";
  TFormServicesRecorder meldungen;

  // moving arms the timer; the preview waits for it
  Gehe(form, mitDokument);
  EXPECT_TRUE(form.Timer()->isActive());
  EXPECT_EQ(form.Timer()->interval(), 500);
  // Called directly, so the test need not wait the half second of the timer.
  form.Vorschau();
  EXPECT_TRUE(form.VorschauAktiv());
  EXPECT_TRUE(PdfText(TRechnungForm::VorschauDatei(mitDokument)).contains(QStringLiteral("Gespeicherte 4970")));

  // a printed invoice without its document shows nothing and says nothing
  Gehe(form, ohneDokument);
  form.Vorschau();
  EXPECT_FALSE(form.VorschauAktiv());
  EXPECT_TRUE(meldungen.Messages.isEmpty());

  // an unprinted one: its draft, stamped on page 1, rendered once per refresh
  Gehe(form, entwurf);
  form.Vorschau();
  EXPECT_TRUE(form.VorschauAktiv());
  // One page means that the stamp was put onto the invoice's page and not added as a page of its
  // own. The text of the draft has to remain readable beside it.
  const QStringList seiten = PdfPages(TRechnungForm::VorschauDatei(entwurf));
  ASSERT_EQ(seiten.size(), 1);
  EXPECT_TRUE(seiten[0].contains(QStringLiteral("Entwurf")));
  EXPECT_TRUE(seiten[0].contains(QStringLiteral("Rechnung 4972")));
  QTest::qWait(400);
  KeepScreenshot(form, QStringLiteral("rechnungen-entwurf.png"));
  // Goes away and comes back, so that the preview is asked for the same draft twice. The count
  // stays at 1 because the first rendering is used again.
  Gehe(form, mitDokument);
  Gehe(form, entwurf);
  form.Vorschau();
  EXPECT_EQ(fGerendert, 1);

  // no template for the kind: the message names kind and country, no preview
  Gehe(form, schaetzung);
  form.Vorschau();
  EXPECT_FALSE(form.VorschauAktiv());
  EXPECT_EQ(meldungen.Messages, QStringList{QStringLiteral("Vorlage für Schätzrechnung (Deutschland) nicht gefunden")});
  // Without a template the form must stop before rendering, so the count has not moved.
  EXPECT_EQ(fGerendert, 1);

  // the wheel moves through the list and arms the timer again
  form.Timer()->stop();
  Gehe(form, form.Liste().Key(0));
  // An angle of -120 is one notch towards the user and has to move exactly one row down. The event
  // goes to the viewport, where a scroll area receives its wheel events.
  QWheelEvent wheel(QPointF(20, 20), form.Grid()->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(form.Grid()->viewport(), &wheel);
  EXPECT_EQ(form.CurrentRow(), 1);
  EXPECT_TRUE(form.Timer()->isActive());
}

TEST_F(TRechnungFormTest, TheExportJoinsThePrintedInvoicesInListOrderAndNamesTheMissingDocumentsOnce)
{
  // Date order differs from number order on purpose. The printed ones are listed as 4984, 4981,
  // 4982, 4980; without the two that lack a document, the pages must be 4981 and then 4980.
  Rechnung(4980, QDate(2031, 7, 1), true, QStringLiteral("Rechnung 4980"));
  Rechnung(4981, QDate(2031, 7, 3), true, QStringLiteral("Rechnung 4981"));
  // printed, but without stored document; 4983 is not printed: no part of the export, named as such
  Rechnung(4982, QDate(2031, 7, 2), true);
  Rechnung(4983, QDate(2031, 7, 4));
  Rechnung(4984, QDate(2031, 7, 5), true);
  TRechnungForm& form = Open();
  ASSERT_TRUE(form.RechnungsnummerSuchen(QStringLiteral("4980-4984/2031")));
  QTemporaryDir ordner;
  const QString ziel = ordner.filePath(QStringLiteral("rechnungen.pdf"));
  QStringList geoeffnet;
  // Starts with a value the form would not pass, so the empty string found later proves that the
  // dialog was asked and that no folder was stored yet.
  QString startOrdner = QStringLiteral("-");
  form.SpeicherDialog = [&](const QString& start) {
    startOrdner = start;
    return ziel;
  };
  form.DateiOeffnen = [&](const QString& datei) { geoeffnet << datei; };
  TFormServicesRecorder meldungen;
  form.PDFExportAction->trigger();
  // one message before the file is chosen, naming every invoice left out, in list order, with why
  EXPECT_EQ(meldungen.Messages, QStringList{QStringLiteral("Diese Rechnungen sind nicht im Export:\n\n")
                                            + TRechnungForm::kNichtGedrucktGrund + QStringLiteral("\n4983/2031\n\n")
                                            + kNichtGedruckt + QStringLiteral("\n4984/2031, 4982/2031")});
  EXPECT_EQ(geoeffnet, QStringList{ziel});
  EXPECT_EQ(startOrdner, QString());
  // newest first, as the list shows them
  const QStringList seiten = PdfPages(ziel);
  ASSERT_EQ(seiten.size(), 2);
  EXPECT_TRUE(seiten[0].contains(QStringLiteral("Rechnung 4981")));
  EXPECT_TRUE(seiten[1].contains(QStringLiteral("Rechnung 4980")));
  // The folder of the chosen file is remembered, not the file itself.
  EXPECT_EQ(ReadPathSetting(TRechnungForm::kPfadExport), QDir(ordner.path()).absolutePath());
  // Walking through the list for the export must not move the current row.
  EXPECT_EQ(form.CurrentRow(), 0);

  // the next export starts there; saved into the user temp folder, the folder is forgotten
  form.SpeicherDialog = [&](const QString& start) {
    startOrdner = start;
    return QDir(GetUserTempFolder()).filePath(QStringLiteral("kopie.pdf"));
  };
  WritePathSetting(QStringLiteral("AndererExport"), ordner.path());
  form.PDFExportAction->trigger();
  EXPECT_EQ(startOrdner, QDir(ordner.path()).absolutePath());
  EXPECT_EQ(ReadPathSetting(TRechnungForm::kPfadExport), QString());
  // forgetting the folder forgets that value only
  EXPECT_EQ(ReadPathSetting(QStringLiteral("AndererExport")), ordner.path());
  WritePathSetting(QStringLiteral("AndererExport"), QString());
  // This copy lies outside the temporary directory, which removes only its own content.
  QFile::remove(QDir(GetUserTempFolder()).filePath(QStringLiteral("kopie.pdf")));
}

// Nothing to export: one message says so and names every printed invoice left out, grouped by the
// reason the documents area gave; no file is offered.
TEST_F(TRechnungFormTest, AnExportWithoutAnyStoredDocumentSaysSoOnceAndOffersNoFile)
{
  const int alt = Rechnung(4990, QDate(2031, 8, 1), true);
  Rechnung(4991, QDate(2031, 8, 2), true);
  Rechnung(4992, QDate(2031, 8, 3), true);
  const QString altesSystem = QStringLiteral("Dieses Dokument wurde mit dem alten Reportingsystem erstellt.");
  // Replaces the fixture's service for this test and refuses every document, with one reason for
  // the oldest invoice and another for the other two.
  noxReportServices().DownloadTBDruckDokument = [&](int id, const QString&, QString& grund) {
    grund = id == alt ? altesSystem : kNichtGedruckt;
    return false;
  };
  TRechnungForm& form = Open();
  ASSERT_TRUE(form.RechnungsnummerSuchen(QStringLiteral("4990-4992/2031")));
  bool gefragt = false;
  form.SpeicherDialog = [&](const QString&) {
    gefragt = true;
    return QString();
  };
  TFormServicesRecorder meldungen;
  form.PDFExportAction->trigger();
  // The reasons come in the order in which the list first meets them. Newest first, that is 4992
  // and 4991 with the common reason, then 4990 with its own.
  EXPECT_EQ(meldungen.Messages,
            QStringList{QStringLiteral("Die Liste enthält keine gedruckte Rechnung mit gespeichertem PDF.\n\n"
                                       "Diese Rechnungen sind nicht im Export:\n\n")
                        + kNichtGedruckt + QStringLiteral("\n4992/2031, 4991/2031\n\n") + altesSystem
                        + QStringLiteral("\n4990/2031")});
  EXPECT_FALSE(gefragt);
}

TEST_F(TRechnungFormTest, WithoutTheProgramsServicesTheActionsSaySoAndTheListStays)
{
  TRechnungForm& form = Open();
  const QList<int> vorher = IDs(form);
  ASSERT_FALSE(vorher.isEmpty());
  // Emptied only after the form has filled its list, so that there is something the failing
  // actions could damage.
  RechnungServices() = TRechnungServices();
  TFormServicesRecorder meldungen;
  for (TnoxAction* action : {form.EinsatzAnzeigenAction, form.DruckenAction, form.PDFExportAction})
    action->trigger();
  // Choosing a year needs a service too, so it adds the fourth message to those of the three
  // actions. The rows shown before must stay.
  form.JahrWaehlen(0);
  EXPECT_EQ(meldungen.Messages, QStringList(4, QStringLiteral("Diese Funktion ist noch nicht verfügbar.")));
  EXPECT_EQ(IDs(form), vorher);

  // with the engagement window: its answer that it lists nothing
  RechnungServices().EinsatzAnzeigen = [](int) { return false; };
  meldungen.Messages.clear();
  form.EinsatzAnzeigenAction->trigger();
  EXPECT_EQ(meldungen.Messages, QStringList{TRechnungForm::kKeinEinsatz});
}

TEST_F(TRechnungFormTest, TheRegisterAsItShows)
{
  TRechnungForm& form = Open();
  form.JahrWaehlen(0);
  ASSERT_GT(form.Liste().Count(), 3);
  // the first printed invoice with its document, previewed
  for (int row = 0; row < form.Liste().Count(); ++row)
    if (form.Liste().Zeile(row).value(QStringLiteral("Gedruckt")).toInt() != 0
        && ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE TBDruckID = ? AND DokumentPDF IS NOT NULL"),
                      {form.Liste().Key(row)})
               > 0) {
      form.SetCurrentRow(row);
      break;
    }
  // Called directly, so the picture does not depend on the timer having run out.
  form.Vorschau();
  EXPECT_TRUE(form.VorschauAktiv());
  // the viewer draws its pages after the event loop ran
  QTest::qWait(400);
  // ten panels of 360 x 60 fit the list
  EXPECT_EQ(form.Grid()->sizeHintForRow(0), TRechnungDelegate::PanelHoehe);
  KeepScreenshot(form, QStringLiteral("rechnungen.png"));
}
