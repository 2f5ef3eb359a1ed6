// The settlement note keeps to its column: what is typed beyond it stays out of the edit, so the
// save stores the note instead of failing on the server's check.

#include "AbrechnungDatenTestSupport.h"

#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxImplicitSession.h"

namespace {

class TAbrechnungNotizLaengeTest : public TAbrechnungDatenTest
{};

} // namespace

TEST_F(TAbrechnungNotizLaengeTest, ANoteTypedBeyondItsColumnIsStoppedAtTheEditAndTheSettlementIsSaved)
{
  const int id = Einsatz(1);
  auto form = Oeffnen(id);
  EXPECT_EQ(form->Panel()->AbrechnungNotizEdit->maxLength(), 255);

  QString notiz;
  while (notiz.size() < 300)
    notiz += QStringLiteral("Kasse nachgereicht, ");
  Tippen(form->Panel()->BesucherEdit, QStringLiteral("100"));
  Tippen(form->Panel()->KasseEdit, QStringLiteral("1070"));
  Tippen(form->Panel()->AbrechnungNotizEdit, notiz);
  form->OKClick();

  ASSERT_EQ(form->result(), QDialog::Accepted) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString()
                                               << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT AbrechnungNotiz FROM Einsatz WHERE EinsatzID = ?"), {id}),
            notiz.left(255));
}
