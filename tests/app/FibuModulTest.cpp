// The accounting journal in the started program on the demo data: "Buchhaltung" (menu and button)
// opens one journal window in the work area; the engagement window's "Diesen Einsatz im BuH Modul
// anzeigen" shows the journal of its engagement, from where "Diesen Einsatz im Einsatz Modul
// anzeigen" leads back to the booking; "Export (BuH)" opens the export dialog; the master data's
// document types open their account editor; and definitions of the context "Buchhaltung" filter
// through the journal's criteria.

#include "StartedProgramTest.h"
#include "documents/engine/GRIMFilterStep.h"
#include "engagements/EinsatzAktionenUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "masterdata/StammdatenServices.h"
#include "payments/accounting/BelegartDatenUnit.h"
#include "payments/accounting/FibuExportBuHFormUnit.h"
#include "payments/accounting/FibuFilterFormUnit.h"
#include "payments/accounting/FibuFormUnit.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"

#include <QtSql/QSqlRecord>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QTableView>

namespace {

class TFibuModulTest : public TStartedProgramTest
{
protected:
  TFibuForm* Journal() const
  {
    return qobject_cast<TFibuForm*>(const_cast<TFibuModulTest*>(this)->Program().ModuleWindow(QStringLiteral("Fibu")));
  }
  // A journal line of the engagement in an open period.
  static void Zeile(int einsatzID, int gruppe)
  {
    ExecSQLCommand(QStringLiteral("INSERT INTO Fibu (EinsatzID, BetreiberID, GruppeID, BelegID, Buchungsdatum, "
                                  "Buchungsperiode, NettoBetrag, MwSt, BruttoBetrag, MwStID) SELECT EinsatzID, "
                                  "BetreiberID, ?, 1, DATE '2031-05-15', 203105, 10, 1.9, 11.9, 5 FROM Einsatz "
                                  "WHERE EinsatzID = ?"),
                   {gruppe, einsatzID});
  }
};

TEST_F(TFibuModulTest, BuchhaltungOpensOneJournalWindowInTheWorkArea)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder meldungen;
  TnoxAction* action = Program().Action(QStringLiteral("FibuModulAction"));
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->isEnabled());
  EXPECT_NE(action->toolTip(), QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
  action->trigger();
  QApplication::processEvents();
  TFibuForm* form = Journal();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Ui().MDIArea->activeSubWindow(), form->parentWidget());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Buchhaltung"));
  action->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Journal(), form);
  EXPECT_EQ(Ui().MDIArea->subWindowList().count(form->parentWidget()), 1);
  EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(u'|').toStdString();
}

TEST_F(TFibuModulTest, TheEngagementWindowShowsItsJournalAndTheJournalLeadsBackToTheBooking)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder meldungen;
  const int einsatzID = 1;
  Zeile(einsatzID, 1);
  Zeile(2, 1);
  auto* einsatz = qobject_cast<TEinsatzForm*>(StandingWindow());
  ASSERT_NE(einsatz, nullptr);
  ASSERT_TRUE(einsatz->FilterAusSQLWhere(QStringLiteral(" WHERE EinsatzID = %1").arg(einsatzID), einsatzID, QString()));
  TnoxAction* anzeigen = einsatz->Aktionen().BuHAnzeigenAction;
  ASSERT_TRUE(anzeigen->isEnabled());
  anzeigen->trigger();
  QApplication::processEvents();
  TFibuForm* form = Journal();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->SQLWhere, QStringLiteral("WHERE EinsatzID = 1"));
  ASSERT_GT(form->Liste(1).Count(), 0);
  for (int row = 0; row < form->Liste(1).Count(); ++row)
    EXPECT_EQ(form->Liste(1).Zeile(row).value(QStringLiteral("EinsatzID")).toInt(), einsatzID);

  // back to the booking of the current line, every other criterion open
  const QSqlRecord zeile = form->AktuelleZeile();
  ASSERT_FALSE(zeile.isEmpty());
  ASSERT_TRUE(einsatz->FilterAusSQLWhere(QStringLiteral(" WHERE EinsatzID = 2"), 2, QString()));
  form->EinsatzImEinsatzModulAnzeigenAction->trigger();
  QApplication::processEvents();
  EXPECT_EQ(einsatz->EinsatzID(), einsatzID);
  EXPECT_EQ(Ui().MDIArea->activeSubWindow(), einsatz->parentWidget());
  EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(u'|').toStdString();
  EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(u'|').toStdString();
}

TEST_F(TFibuModulTest, ExportBuHOpensTheExportDialogAndTheMasterDataTheAccountEditor)
{
  ASSERT_TRUE(Start());
  TnoxAction* export_ = Program().Action(QStringLiteral("FibuExportBuHAction"));
  ASSERT_NE(export_, nullptr);
  EXPECT_TRUE(export_->isEnabled());
  bool gezeigt = false;
  {
    TModalDriver driver([&gezeigt](TFibuExportBuHForm* dialog) {
      gezeigt = true;
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Fibu Export (Buchhaltungsmodul)"));
      dialog->reject();
    });
    export_->trigger();
  }
  EXPECT_TRUE(gezeigt);

  ASSERT_TRUE(StammdatenServices().BelegartDaten);
  int id = ExecSQLInt(QStringLiteral("SELECT min(FibuBelegartID) FROM FibuBelegart"));
  bool editor = false;
  {
    TModalDriver driver([&editor](TBelegartDatenForm* dialog) {
      editor = true;
      dialog->reject();
    });
    StammdatenServices().BelegartDaten(id, nullptr);
  }
  EXPECT_TRUE(editor);
  EXPECT_TRUE(TGRIMFilterDialogs::Instance().Find(QStringLiteral("Buchhaltung")));
}

} // namespace
