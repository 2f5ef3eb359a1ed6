// The editors of records that hold a password column, as the ordinary demo login, who reads no
// password: each loads its record, saves a change and leaves the password as it is; the company
// record's mail password goes to this workstation. The master-data browser shows their details.

#include "ReferenzEditorTestSupport.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "masterdata/BearbeiterDatenUnit.h"
#include "masterdata/KontaktDatenUnit.h"
#include "masterdata/StammdatenDisplayForm.h"
#include "masterdata/StammdatenServices.h"
#include "masterdata/VerleihDatenUnit.h"
#include "shell/VerleihMailUnit.h"
#include "support/SessionCaches.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtWidgets/QListWidget>
#include <QtWidgets/QTabWidget>

#include <functional>
#include <memory>

namespace {

// Fixture for both tests: one recorder collects what the forms report, and each test picks for
// itself the session the forms run on.
class TEditorenOhneKennwort : public TDatabaseTest
{
protected:
  // Used as the failure text of assertions, so a save that does not go through names its message
  // or database error in the test output.
  std::string Meldungen() const { return (fServices.Messages + fServices.Errors).join(QLatin1Char('|')).toStdString(); }

  TFormServicesRecorder fServices;
};

} // namespace

TEST_F(TEditorenOhneKennwort, EachEditorLoadsAndSavesItsRecord)
{
  // The records are created on the test's own session with known passwords, so a save by the demo
  // login that emptied or replaced one would show in the row read back later.
  const int kontakt =
      ExecSQLInt(QStringLiteral("INSERT INTO Kontakt (Kontakt, Passwort) VALUES ('Lisa Kramer', 'k-geheim') "
                                "RETURNING KontaktID"));
  const int bearbeiter = ExecSQLInt(QStringLiteral("INSERT INTO Bearbeiter (Bearbeiter, Passwort) VALUES "
                                                   "('Eva Roth', 'b-geheim') RETURNING BearbeiterID"));
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET POPPassword = 'v-geheim' WHERE VerleihID = 2"));
  const struct
  {
    const char* Tabelle;
    // A factory rather than a finished form, because each form has to be created while the demo
    // session is in use.
    std::function<std::unique_ptr<TnoxDatenBasisForm>()> Neu;
    int ID;
    const char* Feld;
    const char* Spalten; // the changed column, then the password
    const char* Danach;
  } faelle[] = {
      {"Kontakt", [] { return std::make_unique<TKontaktDatenForm>(); }, kontakt, "eMailEdit", "eMail, Passwort",
       "lisa@kino.example|k-geheim"},
      {"Bearbeiter", [] { return std::make_unique<TBearbeiterDatenForm>(); }, bearbeiter, "TelefonEdit",
       "Telefon, Passwort", "030 77|b-geheim"},
      {"Verleih", [] { return std::make_unique<TVerleihDatenForm>(); }, 2, "VTelEdit", "VTel, POPPassword",
       "040 12|v-geheim"},
  };
  const auto demo = NewDemoSession();
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Tabelle);
    fServices.Messages.clear();
    fServices.Errors.clear();
    {
      // Holds for this block only. The comparison after it runs on the test's own session again,
      // since the demo login could not read the password column.
      const TUseSession use(*demo);
      const auto form = fall.Neu();
      Open(*form, fall.ID, bmBearbeitung);
      ASSERT_TRUE(fServices.Errors.isEmpty()) << Meldungen();
      Set(*form, QString::fromLatin1(fall.Feld), QString::fromLatin1(fall.Danach).section(QLatin1Char('|'), 0, 0));
      // The cast yields null for the other two forms. The typed text differs from the stored
      // v-geheim, so the row check also proves that the record's own password was not overwritten.
      if (auto* verleih = dynamic_cast<TVerleihDatenForm*>(form.get()))
        verleih->Edit(QStringLiteral("PopPasswordEdit"))->setText(QStringLiteral("hier-geheim"));
      form->OKButtonClick();
      ASSERT_EQ(form->result(), QDialog::Accepted) << Meldungen();
    }
    EXPECT_EQ(Row(QString::fromLatin1(fall.Tabelle), QString::fromLatin1(fall.Spalten), fall.ID),
              QString::fromLatin1(fall.Danach));
  }
  // the mail password typed by the ordinary user is this workstation's
  const TUseSession use(*demo);
  EXPECT_EQ(VerleihMailKennwort(2), QStringLiteral("hier-geheim"));
}

TEST_F(TEditorenOhneKennwort, TheBrowserShowsCompaniesAndClerksToAnOrdinaryUser)
{
  const auto demo = NewDemoSession();
  const TUseSession use(*demo);
  // Loaded before the browser is created and kept in a local declared ahead of it, so the caches
  // outlive the browser.
  const auto caches = LoadSessionCaches(*demo);
  TStammdatenDisplayForm browser;
  browser.show();
  EXPECT_EQ(browser.DetailValue(QStringLiteral("VName")), QStringLiteral("Mirandol Filmverleih GmbH"));
  TStammdatenDisplayForm::TPage* page = browser.Page(QStringLiteral("Bearbeiter"));
  ASSERT_NE(page, nullptr);
  browser.SelectPage(browser.PageControl(), page->TabSheet);
  ASSERT_GT(page->ListBox->count(), 0);
  EXPECT_FALSE(browser.DetailValue(QStringLiteral("Bearbeiter")).toString().isEmpty());
  EXPECT_TRUE(fServices.Errors.isEmpty()) << Meldungen();
  // The services are one shared object; putting a default-constructed value there keeps this
  // test's state from reaching later tests in the same process.
  StammdatenServices() = TStammdatenServices();
}
