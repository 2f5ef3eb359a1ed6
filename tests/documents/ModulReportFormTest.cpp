// The module print dialog: its caption and the template folder and current-record clause of
// each calling window.

#include "documents/printjobs/ModulReportFormUnit.h"
#include "support/TestDatabase.h"

namespace {

class TModulReportFormTest : public TDatabaseTest
{};

} // namespace

TEST_F(TModulReportFormTest, CallersTakeTheirFolderAndTheirCurrentRecordClause)
{
  // One row for each calling window: the expected folder and the expected clause. An empty clause
  // marks the windows whose list is not narrowed to a record.
  struct TFall
  {
    TModulReportAufrufer aufrufer;
    int folder;
    const char* current; // for record 12
  };
  // The clause starts with a blank, which the comparison includes, so it can be appended directly
  // to a statement.
  const TFall faelle[] = {
      {TModulReportAufrufer::Reklameversand, 800017, ""},
      {TModulReportAufrufer::Boxoffice, 800014, ""},
      {TModulReportAufrufer::Buchungsjournal, 800015, ""},
      {TModulReportAufrufer::BuchungsjournalBuchhaltung, 800024, ""},
      {TModulReportAufrufer::Zahlungseingang, 800016, ""},
      {TModulReportAufrufer::Film, 800018, " WHERE FilmID = 12"},
      {TModulReportAufrufer::Konzern, 800020, " WHERE KonzernID = 12"},
      {TModulReportAufrufer::Betreiber, 800021, " WHERE BetreiberID = 12"},
      {TModulReportAufrufer::Theater, 800022, " WHERE TheaterID = 12"},
      {TModulReportAufrufer::Kontakt, 800039, " WHERE KontaktID = 12"},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.folder);
    EXPECT_EQ(ModulReportFolderID(fall.aufrufer), fall.folder);
    EXPECT_EQ(ModulReportWhereCurrent(fall.aufrufer, 12), QString::fromLatin1(fall.current));
    // Key 0 stands for no record. This matters for the last five callers, which would otherwise
    // filter on a key of 0; the first five return nothing for 12 either.
    EXPECT_TRUE(ModulReportWhereCurrent(fall.aufrufer, 0).isEmpty()) << "no current record, no clause";
  }
  TModulReportForm dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Drucken"));
}
