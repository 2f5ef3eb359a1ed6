// The engagement window's "Dokumente zusammenfassen..." in the started program: the registered
// service opens the document bundle dialog for the list's condition, with the printed documents
// of those engagements.

#include "StartedProgramTest.h"
#include "documents/printjobs/DokumentVersandFormUnit.h"
#include "engagements/EinsatzServices.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ModalDriver.h"

#include <QtWidgets/QTreeWidget>

namespace {

// Stores a printed document for engagement 2, calls the registered service with a condition that
// selects this engagement, and looks for the document in the dialog that opens. The callback of
// the TModalDriver collects the title and the listed ids and closes the dialog; the checks follow
// once the service has returned.
class TDokumentVersandModulTest : public TStartedProgramTest
{};

TEST_F(TDokumentVersandModulTest, TheEngagementListsConditionOpensTheBundleWithItsPrintedDocuments)
{
  ASSERT_TRUE(Start());
  ASSERT_TRUE(EinsatzServices().DokumenteZusammenfassen);
  const QByteArray pdf = QByteArrayLiteral("%PDF-1.4\n% gespeichertes Dokument\n%%EOF\n");
  // The returned TBDruckID is what identifies this document in the dialog's list, whose first
  // column shows that id.
  const int gedruckt =
      ExecSQLInt(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, Datum, DokumentPDF) "
                                "VALUES (2, 0, 8, '2026-03-02 09:00', ?) RETURNING TBDruckID"),
                 {pdf});
  QString caption;
  QStringList ids;
  {
    TModalDriver driver([&](TDokumentVersandForm* dialog) {
      caption = dialog->windowTitle();
      for (int i = 0; i < dialog->DokumentListView()->topLevelItemCount(); ++i)
        ids << dialog->DokumentListView()->topLevelItem(i)->text(0);
      // Rejecting ends the dialog without saving a bundle, so that the service call returns.
      dialog->reject();
    });
    EinsatzServices().DokumenteZusammenfassen(QStringLiteral(" WHERE EinsatzID = 2"), &Form());
    ASSERT_TRUE(driver.Shown());
  }
  EXPECT_EQ(caption, QStringLiteral("Dokumente zusammenfassen und speichern"));
  // Asks only that the new id is among those listed, so further printed documents of the
  // engagement do no harm.
  EXPECT_TRUE(ids.contains(QString::number(gedruckt)));
}

} // namespace
