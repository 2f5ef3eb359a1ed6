// The company editor on the demo data: record 1 is the main company, records 2 to 4 inherit its
// mail settings and signature.

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/VerleihDatenUnit.h"
#include "shell/VerleihMailUnit.h"
#include "support/ScreenCheck.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestSmtpServer.h"

#include <gtest/gtest.h>

#include <QtCore/QSettings>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

namespace {

// Runs the company editor against a fresh demo database and compares what the form shows with what
// ends up in the Verleih table. A test opens the form without a modal loop, works on its widgets,
// calls the OK handler directly and then reads single columns back with SQL, so a value is checked
// on both sides of the save. Messages, questions and errors go to a recorder instead of the
// screen, and most checks print them when a save is refused. A derived fixture adds a local SMTP
// server for the test mail, and the log masking is tested without any fixture.
class TVerleihDatenFormTest : public TDatabaseTest
{
protected:
  // PrepareShow has to come first because it fixes the record and the mode that the form shows.
  // The pending events are processed so that the visibility checks that follow see a form that is
  // really on screen. The second key is -1, as no record above this one is involved.
  static void Open(TVerleihDatenForm& form, int id, noxBearbeitungsModus mode)
  {
    form.PrepareShow(id, mode, QString(), -1);
    form.show();
    QApplication::processEvents();
  }
  // The column name is put into the SQL text because a placeholder can only stand for a value; the
  // id is bound. A missing row gives an invalid QVariant, which reads as null and as 0 just like a
  // stored NULL, so use it with an id that exists.
  static QVariant Column(int id, const QString& column)
  {
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT %1 FROM Verleih WHERE VerleihID = ?").arg(column), {id});
    return query.next() ? query.value(0) : QVariant();
  }
  // Looks the page up by object name. A name that matches no page leads to index -1, for which Qt
  // answers "not visible", so keep the names in step with the form.
  static bool TabShown(TVerleihDatenForm& form, const char* name)
  {
    QTabWidget* tabs = form.PageControl();
    return tabs->isTabVisible(tabs->indexOf(tabs->findChild<QWidget*>(QString::fromLatin1(name))));
  }
  // Fills the mandatory fields of a new record.
  static void FillMandatory(TVerleihDatenForm& form, const QString& name)
  {
    form.Edit(QStringLiteral("VNameEdit"))->setText(name);
    form.Edit(QStringLiteral("VNameZusatzEdit"))->setText(QStringLiteral("Verleih"));
    // Cut to 30 characters; "Rheinfilm" with its 9 goes in unchanged.
    form.Edit(QStringLiteral("VKurznameEdit"))->setText(name.left(30));
    form.Edit(QStringLiteral("VStrasseEdit"))->setText(QStringLiteral("Hauptstraße 1"));
    form.Edit(QStringLiteral("VPlzEdit"))->setText(QStringLiteral("50667"));
    // Takes the lowest city key above 0, whatever the demo data holds. The test for a new record
    // repeats this query to find the city name it expects, so change both together.
    form.VOrtIDComboBox()->SetItemKey(ExecSQLInt(QStringLiteral("SELECT min(OrtID) FROM Ort WHERE OrtID > 0")));
    form.Edit(QStringLiteral("FFANrEdit"))->setText(QStringLiteral("900"));
  }

  // gtest builds a new fixture for each test, so the recorder starts empty every time. Within a
  // test the entries add up, which is why some checks look only at the last message.
  TFormServicesRecorder fServices;
};

// Interest is typed and shown as a percentage but stored as a fraction: 8 in the field becomes
// 0.08 in the column and comes back as "8,00".
TEST_F(TVerleihDatenFormTest, MainCompanyShowsItsMailAndStoresInterestInPercent)
{
  TVerleihDatenForm form;
  Open(form, 1, bmBearbeitung);
  EXPECT_EQ(form.ActiveFirmaID(), 1);
  // isHidden looks at the widget's own state, while isVisible also needs every ancestor on show.
  // The two panels checked below must therefore be on display as soon as the form opens.
  EXPECT_TRUE(form.InheritEMailSettingsCheckBox()->isHidden());
  EXPECT_TRUE(form.InheritEMailSignatureCheckBox()->isHidden());
  EXPECT_TRUE(form.MailPanel()->isVisible());
  EXPECT_TRUE(form.SignaturPanel()->isVisible());
  EXPECT_FALSE(TabShown(form, "MailtestLogTab"));
  EXPECT_TRUE(TabShown(form, "HeaderFooterTab"));
  EXPECT_EQ(form.PageControl()->currentIndex(), 0);
  EXPECT_EQ(form.Edit(QStringLiteral("VerzugszinsSatzEdit"))->text(), QStringLiteral("5,00"));
  // an own company books on its own accounts: no automatic entry
  EXPECT_EQ(form.ZEBankIDComboBox()->ItemKey(), 1);
  EXPECT_EQ(form.ZEBankIDComboBox()->findText(QStringLiteral("<automatisch aus Firma>")), -1);
  // the port only while encryption is ticked
  EXPECT_FALSE(form.UseSSLCheckBox()->isChecked());
  EXPECT_FALSE(form.SSLPortLabel()->isVisible());
  // setChecked emits its signal before it returns, so the port fields can be checked at once
  // without another round of events.
  form.UseSSLCheckBox()->setChecked(true);
  EXPECT_TRUE(form.SSLPortLabel()->isVisible());
  EXPECT_TRUE(form.Edit(QStringLiteral("SSLPortEdit"))->isVisible());

  form.Edit(QStringLiteral("VerzugszinsSatzEdit"))->setText(QStringLiteral("8"));
  form.Edit(QStringLiteral("SMTPUserNameEdit"))->setText(QStringLiteral("dispo"));
  form.Edit(QStringLiteral("PopPasswordEdit"))->setText(QStringLiteral("Geheim!"));
  // The handler runs to its end before it returns, so result() is already final on the next line.
  // The ASSERT there prints the recorded messages, which tell why a save was refused.
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_DOUBLE_EQ(Column(1, QStringLiteral("VerzugszinsSatz")).toDouble(), 0.08);
  EXPECT_EQ(Column(1, QStringLiteral("UseSSL")).toInt(), 1);
  EXPECT_EQ(Column(1, QStringLiteral("VOrt")).toString(), QStringLiteral("Berlin"));
  // the login is stored scrambled; the password stays on this workstation, out of the database
  EXPECT_EQ(UnscrambleText(Column(1, QStringLiteral("SMTPUserName")).toString(), noxScrambleKeyStored),
            QStringLiteral("dispo"));
  EXPECT_TRUE(Column(1, QStringLiteral("POPPassword")).isNull());
  EXPECT_EQ(VerleihMailKennwort(1), QStringLiteral("Geheim!"));
  // The password is filed per record: saving one for record 1 leaves record 2 without any,
  // although that record inherits the mail settings.
  EXPECT_EQ(VerleihMailKennwort(2), QString());

  // A second form has to load everything again, so these texts come from what was stored and not
  // from widgets that still hold the typed input.
  TVerleihDatenForm again;
  Open(again, 1, bmBearbeitung);
  EXPECT_EQ(again.Edit(QStringLiteral("VerzugszinsSatzEdit"))->text(), QStringLiteral("8,00"));
  EXPECT_EQ(again.Edit(QStringLiteral("PopPasswordEdit"))->text(), QStringLiteral("Geheim!"));
}

// A record that inherits shows no mail fields, and the view delivers the main company's server for
// it; once it keeps its own, the view delivers that.
TEST_F(TVerleihDatenFormTest, InheritingRecordAndTheSettingsView)
{
  // Queries the view anew on each call, so the same lambda serves before and after the save. The
  // list is compared by position: server, sender address, signature, then key and name of the
  // record that supplies the account.
  const auto server = [](int id) {
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT SMTPServer, SMTPEMailAdress, EMailSignature, EMailKontoID, EMailKonto "
                                       "FROM qryEMailSettings WHERE VerleihID = ?"),
                        {id});
    query.next();
    return QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                       query.value(3).toString(), query.value(4).toString()};
  };
  const QString signature = QStringLiteral("Mit freundlichen Grüßen\nIhr Mirandol-Team");
  EXPECT_EQ(server(3), QStringList({"localhost", "dispo@mirandol.example", signature, "1", "Mirandol"}));

  TVerleihDatenForm form;
  Open(form, 3, bmBearbeitung);
  EXPECT_EQ(form.InheritEMailSettingsCheckBox()->text(),
            QStringLiteral("Einstellungen für E-Mail von Mirandol verwenden"));
  EXPECT_EQ(form.InheritEMailSignatureCheckBox()->text(), QStringLiteral("E-Mail Signatur von Mirandol verwenden"));
  EXPECT_TRUE(form.InheritEMailSettingsCheckBox()->isChecked());
  EXPECT_FALSE(form.MailPanel()->isVisible());
  EXPECT_FALSE(form.SignaturPanel()->isVisible());
  // The two check boxes work independently: giving up the inherited settings opens the mail panel
  // but leaves the signature panel closed.
  form.InheritEMailSettingsCheckBox()->setChecked(false);
  EXPECT_TRUE(form.MailPanel()->isVisible());
  EXPECT_FALSE(form.SignaturPanel()->isVisible());
  form.Edit(QStringLiteral("SMTPServerEdit"))->setText(QStringLiteral("mail.nordlicht.example"));
  form.Edit(QStringLiteral("SMTPEMailAdressEdit"))->setText(QStringLiteral("dispo@nordlicht.example"));
  // a record that is no own company may take the company's account, stored as 0
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET ZEBankID = 1 WHERE VerleihID = 3"));
  // This second form only looks at the record while a real account is stored: the automatic entry
  // must be offered even then, with account 1 still selected.
  TVerleihDatenForm other;
  Open(other, 3, bmBearbeitung);
  const int automatic = other.ZEBankIDComboBox()->findText(QStringLiteral("<automatisch aus Firma>"));
  ASSERT_GE(automatic, 0);
  EXPECT_EQ(other.ZEBankIDComboBox()->ItemKey(), 1);
  other.reject();
  // The column is 0 again before the first form saves. That form was loaded earlier, and a save is
  // refused when another session has changed the record meanwhile.
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET ZEBankID = 0 WHERE VerleihID = 3"));
  form.ZEBankIDComboBox()->setCurrentIndex(
      form.ZEBankIDComboBox()->findText(QStringLiteral("<automatisch aus Firma>")));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Column(3, QStringLiteral("ZEBankID")).toInt(), 0);
  // The account is now the record's own, so key and name turn from "1", "Mirandol" to "3",
  // "Nordlicht". The signature is still the main company's because its check box stayed ticked.
  EXPECT_EQ(server(3), QStringList({"mail.nordlicht.example", "dispo@nordlicht.example", signature, "3", "Nordlicht"}));
}

TEST_F(TVerleihDatenFormTest, NewRecordTakesTheMainCompanysTermsAndInherits)
{
  TVerleihDatenForm form;
  Open(form, 0, bmNeuaufnahme);
  EXPECT_EQ(form.InheritEMailSettingsCheckBox()->text(), QStringLiteral("Einstellungen von Mirandol verwenden"));
  EXPECT_TRUE(form.InheritEMailSettingsCheckBox()->isChecked());
  EXPECT_TRUE(form.InheritEMailSignatureCheckBox()->isChecked());
  EXPECT_FALSE(form.MailPanel()->isVisible());
  EXPECT_FALSE(form.SignaturPanel()->isVisible());
  // The logo buttons write straight to the record's row, and a record not yet saved has none.
  EXPECT_FALSE(form.LogoClipboardButton()->isEnabled());
  // No city is preselected, so the mandatory check below has to catch it.
  EXPECT_EQ(form.VOrtIDComboBox()->currentIndex(), -1);
  EXPECT_EQ(form.Edit(QStringLiteral("AbrechnungszielEdit"))->text(), QStringLiteral("14"));
  EXPECT_EQ(form.Edit(QStringLiteral("ZahlungszielEdit"))->text(), QStringLiteral("30"));
  EXPECT_EQ(form.Edit(QStringLiteral("VerzugszinsSatzEdit"))->text(), QStringLiteral("5,00"));
  EXPECT_EQ(form.Edit(QStringLiteral("VerzugszinsAbEdit"))->text(), QStringLiteral("50,00"));
  EXPECT_EQ(form.ZEBankIDComboBox()->currentText(), QStringLiteral("<automatisch aus Firma>"));

  // each mandatory field left empty refuses the save and writes nothing
  const int before = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Verleih"));
  form.OKButtonClick();
  // 0 is QDialog::Rejected and also the value before any button was pressed, so this shows only
  // that the dialog was not accepted. The row count below proves that nothing was written.
  EXPECT_EQ(form.result(), 0);
  ASSERT_FALSE(fServices.Messages.isEmpty());
  // named by their labels
  for (const char* field : {"Verleihname:", "Zusatz:", "Kurzbez.:", "Straße:", "PLZ / Ort:", "VOrtID:", "VLC:"})
    EXPECT_TRUE(fServices.Messages.last().contains(QString::fromUtf8(field))) << field;
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Verleih")), before);

  FillMandatory(form, QStringLiteral("Rheinfilm"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString();
  const int id = form.ID();
  // The demo data already holds records 1 to 4.
  EXPECT_GT(id, 4);
  EXPECT_EQ(Column(id, QStringLiteral("ZEBankID")).toInt(), 0);
  EXPECT_EQ(Column(id, QStringLiteral("InheritEMailSettings")).toInt(), 1);
  EXPECT_EQ(Column(id, QStringLiteral("Aktiv")).toInt(), 1);
  EXPECT_EQ(Column(id, QStringLiteral("UmsatzSteuerPflichtig")).toInt(), 1);
  // The 5,00 percent taken over from the main company, stored as a fraction.
  EXPECT_DOUBLE_EQ(Column(id, QStringLiteral("VerzugszinsSatz")).toDouble(), 0.05);
  EXPECT_EQ(Column(id, QStringLiteral("SSLPort")).toInt(), 587);
  EXPECT_EQ(
      Column(id, QStringLiteral("VOrt")).toString(),
      ExecSQLString(QStringLiteral("SELECT Ort FROM Ort WHERE OrtID = (SELECT min(OrtID) FROM Ort WHERE OrtID > 0)")));
}

// Without a main company there is nothing to inherit from: the check boxes are hidden, the mail
// panels stay closed and the record is stored as not inheriting.
TEST_F(TVerleihDatenFormTest, FirstRecordOfAnEmptyTable)
{
  // CASCADE also empties the tables that refer to Verleih by foreign key.
  ExecSQLCommand(QStringLiteral("TRUNCATE Verleih CASCADE"));
  TVerleihDatenForm form;
  Open(form, 0, bmNeuaufnahme);
  EXPECT_TRUE(form.InheritEMailSettingsCheckBox()->isHidden());
  EXPECT_TRUE(form.InheritEMailSignatureCheckBox()->isHidden());
  EXPECT_FALSE(form.MailPanel()->isVisible());
  EXPECT_FALSE(form.SignaturPanel()->isVisible());
  FillMandatory(form, QStringLiteral("Erste Firma"));
  // These four terms normally come from the main company; here they have to be typed.
  for (const char* name : {"AbrechnungszielEdit", "ZahlungszielEdit", "VerzugszinsSatzEdit", "VerzugszinsAbEdit"})
    form.Edit(QString::fromLatin1(name))->setText(QStringLiteral("1"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Column(form.ID(), QStringLiteral("InheritEMailSettings")).toInt(), 0);

  // With both flags set the record is itself the main company. The editor then shows its mail
  // panels, still without a check box for inheriting.
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET IsFirma = 1, IsActiveFirma = 1 WHERE VerleihID = ?"), {form.ID()});
  TVerleihDatenForm edit;
  Open(edit, form.ID(), bmBearbeitung);
  EXPECT_TRUE(edit.MailPanel()->isVisible());
  EXPECT_TRUE(edit.SignaturPanel()->isVisible());
  EXPECT_TRUE(edit.InheritEMailSettingsCheckBox()->isHidden());
}

// Two workstations edit the same record: the second save is refused and overwrites nothing.
TEST_F(TVerleihDatenFormTest, SecondSessionsSaveGetsTheConflict)
{
  // Declared before the forms, so the connection outlives the form that works on it.
  std::unique_ptr<TnoxGlobals> other = NewSession();
  TVerleihDatenForm first;
  Open(first, 2, bmBearbeitung);
  {
    // Redirects the implicit session for this block only. The form is declared after it and so is
    // destroyed first, which keeps its whole life within the other session.
    TUseSession use(*other);
    TVerleihDatenForm second;
    Open(second, 2, bmBearbeitung);
    second.Edit(QStringLiteral("VNameZusatzEdit"))->setText(QStringLiteral("Zweiter Platz"));
    second.OKButtonClick();
    ASSERT_EQ(second.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString();
  }
  first.Edit(QStringLiteral("VNameZusatzEdit"))->setText(QStringLiteral("Erster Platz"));
  // The other session left this field alone. Its old number at the end shows that the refused save
  // was not merged in part.
  first.Edit(QStringLiteral("VTelEdit"))->setText(QStringLiteral("0000"));
  first.OKButtonClick();
  EXPECT_EQ(first.result(), QDialog::Rejected);
  ASSERT_FALSE(fServices.Messages.isEmpty());
  EXPECT_TRUE(fServices.Messages.last().startsWith(QStringLiteral("Der Datensatz wurde in der Zwischenzeit")));
  EXPECT_EQ(Column(2, QStringLiteral("VNameZusatz")).toString(), QStringLiteral("Zweiter Platz"));
  EXPECT_EQ(Column(2, QStringLiteral("VTel")).toString(), QStringLiteral("+43 1 999-0"));
}

TEST_F(TVerleihDatenFormTest, LogoIsWrittenAtOnceAndKeptBySave)
{
  TVerleihDatenForm form;
  Open(form, 1, bmBearbeitung);
  ASSERT_TRUE(form.LogoClipboardButton()->isEnabled());
  // Width and height differ, so the size check would also notice swapped sides.
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(QColor(200, 30, 30));
  QGuiApplication::clipboard()->setImage(image);
  form.LogoClipboardButton()->click();
  // Read right after the click, before OK: the button itself has already written the picture.
  const QByteArray stored = Column(1, QStringLiteral("Logo")).toByteArray();
  // A PNG file begins with these bytes, so the clipboard image was encoded before it was stored.
  ASSERT_TRUE(stored.startsWith("\x89PNG")) << fServices.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(QImage::fromData(stored).size(), QSize(40, 20));
  EXPECT_FALSE(form.LogoImage()->pixmap().isNull());
  // the dialog's own save writes the logo as stored meanwhile
  form.Edit(QStringLiteral("VTelEdit"))->setText(QStringLiteral("030 999"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Column(1, QStringLiteral("Logo")).toByteArray(), stored);

  Open(form, 1, bmBearbeitung);
  // Clearing takes effect at once as well: the column is NULL although OK is not pressed again.
  form.LogoClearButton()->click();
  EXPECT_TRUE(Column(1, QStringLiteral("Logo")).isNull());
}

TEST_F(TVerleihDatenFormTest, BookingNumberRangeLockedOnceBookingsFallIntoIt)
{
  const int booked = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz e JOIN Film f ON f.FilmID = e.FilmID "
                                               "WHERE f.VerleihID = 1 AND e.TBNr BETWEEN 1 AND 999999"));
  // Guards the premise: without bookings in the range the fields would not be locked and the test
  // would prove nothing.
  ASSERT_GT(booked, 0);
  TVerleihDatenForm form;
  Open(form, 1, bmBearbeitung);
  EXPECT_TRUE(form.Edit(QStringLiteral("MinTBNrEdit"))->isReadOnly());
  EXPECT_TRUE(form.Edit(QStringLiteral("MaxTBNrEdit"))->isReadOnly());
  form.reject();
  // The range is moved by SQL because its fields are read-only in the form. From 5000000 to
  // 5000100 it lies clear of the bookings counted above, and the form has to be opened again to
  // notice.
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET MinTBNr = 5000000, MaxTBNr = 5000100 WHERE VerleihID = 1"));
  Open(form, 1, bmBearbeitung);
  EXPECT_FALSE(form.Edit(QStringLiteral("MinTBNrEdit"))->isReadOnly());
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << fServices.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Column(1, QStringLiteral("MinTBNr")).toInt(), 5000000); // kept as it was
  EXPECT_EQ(Column(1, QStringLiteral("MaxTBNr")).toInt(), 5000100);
}

// MaskMailLog is static and works on text alone, so this test needs neither database nor form.
TEST(VerleihDatenMailLog, MasksPasswordAndLoginPayloads)
{
  // One log text with the text expected after masking; Name only labels a failing case in the
  // output.
  struct TCase
  {
    const char* Name;
    QString Log;
    QString Masked;
  };
  const QString user = QStringLiteral("dispo");
  const QString password = QStringLiteral("Geheim!");
  const QString plain = QString::fromLatin1(("\0" + user + "\0" + password).toUtf8().toBase64());
  const QString userB64 = QString::fromLatin1(user.toUtf8().toBase64());
  const QString passwordB64 = QString::fromLatin1(password.toUtf8().toBase64());
  // Each log entry is a time stamp line followed by its text. Credentials are masked both behind
  // the AUTH command and as an answer on a line of their own after a 334, while the server's
  // replies and later commands stay readable.
  const TCase cases[] = {
      {"plain with initial response", "10:00:00: \nAUTH PLAIN " + plain + "\n10:00:00: \n235 2.7.0 ok",
       "10:00:00: \nAUTH PLAIN *****\n10:00:00: \n235 2.7.0 ok"},
      {"plain after a challenge",
       "10:00:00: \nAUTH PLAIN\n10:00:00: \n334 \n10:00:00: \n" + plain
           + "\n10:00:00: \n235 ok\n10:00:00: \nMAIL FROM:<a@b.de>",
       "10:00:00: \nAUTH PLAIN\n10:00:00: \n334 \n10:00:00: \n*****\n10:00:00: \n235 ok\n10:00:00: \nMAIL FROM:<a@b.de>"},
      {"login",
       "10:00:00: \nAUTH LOGIN\n10:00:00: \n334 VXNlcm5hbWU6\n10:00:00: \n" + userB64
           + "\n10:00:00: \n334 UGFzc3dvcmQ6\n10:00:00: \n" + passwordB64 + "\n10:00:00: \n235 ok",
       "10:00:00: \nAUTH LOGIN\n10:00:00: \n334 VXNlcm5hbWU6\n10:00:00: \n*****\n10:00:00: \n334 UGFzc3dvcmQ6\n"
       "10:00:00: \n*****\n10:00:00: \n235 ok"},
      {"refused login", "10:00:00: \nAUTH PLAIN " + plain + "\n10:00:00: \n535 5.7.8 invalid\n10:00:00: \nQUIT",
       "10:00:00: \nAUTH PLAIN *****\n10:00:00: \n535 5.7.8 invalid\n10:00:00: \nQUIT"},
      {"literal password anywhere", "Kennwort Geheim! im Text", "Kennwort ***** im Text"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Only the password is handed over, not the user name. The encoded user name in the login case
    // must therefore be recognised by its place in the dialogue.
    EXPECT_EQ(TVerleihDatenForm::MaskMailLog(c.Log, password), c.Masked);
  }
}

// The test mail with the dialog's unsaved values against the local server over STARTTLS.
class TVerleihTestmailTest : public TVerleihDatenFormTest
{
protected:
  // The base comes first, since it provides the database. The server's certificate is then entered
  // as the CA file, so that the mail client can verify the STARTTLS connection.
  void SetUp() override
  {
    TVerleihDatenFormTest::SetUp();
    fServer = std::make_unique<TTestSmtpServer>(TTestSmtpServer::TOptions{
        TTestSmtpServer::TMode::StartTLS, QStringLiteral("dispo"), QStringLiteral("Geheim!"), {}});
    ProgramSettings().setValue(QStringLiteral("Mail/CAFile"), fServer->CertFile());
  }
  // Undoes SetUp in reverse. Removing "Mail" drops the whole settings group including the CA file,
  // so no later test inherits it.
  void TearDown() override
  {
    ProgramSettings().remove(QStringLiteral("Mail"));
    fServer.reset();
    TVerleihDatenFormTest::TearDown();
  }
  // Points the dialog at the local server without saving. The port is read from the running server
  // each time, so a test that replaces the server must do so before calling this.
  void Aim(TVerleihDatenForm& form, const QString& password)
  {
    form.UseSSLCheckBox()->setChecked(true);
    form.Edit(QStringLiteral("SMTPServerEdit"))->setText(QStringLiteral("127.0.0.1"));
    form.Edit(QStringLiteral("SSLPortEdit"))->setText(QString::number(fServer->Port()));
    form.Edit(QStringLiteral("SMTPUserNameEdit"))->setText(QStringLiteral("dispo"));
    form.Edit(QStringLiteral("PopPasswordEdit"))->setText(password);
  }

  // Held by pointer so that a test can put in a server with other options.
  std::unique_ptr<TTestSmtpServer> fServer;
};

TEST_F(TVerleihTestmailTest, SendsAndShowsTheMaskedLog)
{
  TVerleihDatenForm form;
  Open(form, 1, bmBearbeitung);
  Aim(form, QStringLiteral("Geheim!"));
  // The answer has to be queued before the click, because the question is asked while the click is
  // still running.
  fServices.TextAnswers.push_back(QStringLiteral("kino@example.org"));
  form.TestmailButton()->click();
  EXPECT_EQ(fServices.Questions, QStringList({"Mail-Adresse: Mail schicken an:"}));
  EXPECT_EQ(fServices.Messages, QStringList({"Ein E-Mail wurde an kino@example.org geschickt"}));
  EXPECT_TRUE(fServices.Errors.isEmpty()) << fServices.Errors.join(QLatin1Char('|')).toStdString();
  const QList<QJsonObject> mails = fServer->Messages(1);
  // Stops here if no mail arrived, since the lines below read the first element.
  ASSERT_EQ(mails.size(), 1);
  const QJsonObject headers = mails[0][QStringLiteral("headers")].toObject();
  EXPECT_EQ(headers[QStringLiteral("subject")].toString(), QStringLiteral("Mirandol Mail-Testüberprüfung"));
  EXPECT_EQ(headers[QStringLiteral("from")].toString(),
            QStringLiteral("Mirandol Disposition <dispo@mirandol.example>"));

  EXPECT_TRUE(TabShown(form, "MailtestLogTab"));
  const QString log = form.MailLogMemo()->toPlainText();
  EXPECT_TRUE(log.contains(QStringLiteral(": SMTP client trying to connect.")));
  EXPECT_TRUE(log.contains(QStringLiteral(": SMTP client connected.")));
  EXPECT_TRUE(log.contains(QStringLiteral("RCPT TO:<kino@example.org>")));
  // Either login method is accepted; the check is that one took place and is visible in the log.
  EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("\nAUTH (PLAIN|LOGIN)"))));
  EXPECT_TRUE(log.contains(QStringLiteral("*****")));
  EXPECT_FALSE(log.contains(QStringLiteral("Geheim!")));
  // The length is given because the text contains zero bytes, at which the constructor would
  // otherwise stop: 1 + 5 + 1 + 7 = 14. The three forms are the combined PLAIN answer and the
  // password and user name that LOGIN sends separately.
  for (const QByteArray& secret : {QByteArray("\0dispo\0Geheim!", 14).toBase64(), QByteArray("Geheim!").toBase64(),
                                   QByteArray("dispo").toBase64()})
    EXPECT_FALSE(log.contains(QString::fromLatin1(secret))) << secret.constData();
  // nothing of the test was saved
  EXPECT_EQ(Column(1, QStringLiteral("SMTPServer")).toString(), QStringLiteral("localhost"));
}

TEST_F(TVerleihTestmailTest, FailedLoginOrCancelSendsNothing)
{
  TVerleihDatenForm form;
  Open(form, 1, bmBearbeitung);
  Aim(form, QStringLiteral("falsch"));
  // The login is tried before the address is asked for, so a wrong password ends in one error and
  // no question.
  form.TestmailButton()->click();
  ASSERT_EQ(fServices.Errors.size(), 1);
  EXPECT_TRUE(fServices.Questions.isEmpty());
  EXPECT_FALSE(TabShown(form, "MailtestLogTab"));

  // The same form goes on with the right password, which brings it as far as the question.
  Aim(form, QStringLiteral("Geheim!"));
  form.TestmailButton()->click(); // no answer: cancelled
  EXPECT_EQ(fServices.Questions.size(), 1);
  EXPECT_FALSE(TabShown(form, "MailtestLogTab"));
  // Covers both attempts, the failed login and the cancelled question.
  EXPECT_EQ(fServer->MessageCount(), 0);
}

TEST_F(TVerleihTestmailTest, ARefusedRecipientIsShownOnceAndTheLogStillOpens)
{
  // Takes the place of the server from SetUp; the last option names the recipient it turns down.
  fServer = std::make_unique<TTestSmtpServer>(
      TTestSmtpServer::TOptions{TTestSmtpServer::TMode::StartTLS, QStringLiteral("dispo"), QStringLiteral("Geheim!"),
                                QStringLiteral("niemand@example.org")});
  // The setting still names the certificate of the server just replaced, so it has to follow the
  // new one.
  ProgramSettings().setValue(QStringLiteral("Mail/CAFile"), fServer->CertFile());
  TVerleihDatenForm form;
  Open(form, 1, bmBearbeitung);
  Aim(form, QStringLiteral("Geheim!"));
  fServices.TextAnswers.push_back(QStringLiteral("niemand@example.org"));
  form.TestmailButton()->click();
  EXPECT_TRUE(fServices.Messages.isEmpty()) << fServices.Messages.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(fServices.Errors.size(), 1);
  EXPECT_FALSE(fServices.Errors.first().isEmpty());
  EXPECT_EQ(fServer->MessageCount(), 0);
  // the conversation that led to the refusal is what the user reads next
  EXPECT_TRUE(TabShown(form, "MailtestLogTab"));
  EXPECT_TRUE(form.MailLogMemo()->toPlainText().contains(QStringLiteral("RCPT TO:<niemand@example.org>")));
}

TEST_F(TVerleihTestmailTest, ThreePagesOnScreen)
{
  TVerleihDatenForm form;
  Open(form, 1, bmBearbeitung);
  // Grows the size hint to at least 980 by 640, each dimension on its own; a larger hint is kept.
  form.resize(form.sizeHint().expandedTo(QSize(980, 640)));
  Aim(form, QStringLiteral("Geheim!"));
  fServices.TextAnswers.push_back(QStringLiteral("kino@example.org"));
  // The log page is hidden until a test mail has run, so one is sent before the pages are
  // pictured.
  form.TestmailButton()->click();
  TPictures pictures;
  // Names a folder in which to keep the pictures, for example as verleihdaten-HeaderFooterTab.png.
  // Unset or empty, nothing is saved there and the checks run all the same.
  const QString shots = qEnvironmentVariable("MIRANDOL_SHOTS");
  const char* const pages[] = {"VerleihdatenTab", "HeaderFooterTab", "MailtestLogTab"};
  for (const char* page : pages) {
    form.PageControl()->setCurrentWidget(form.PageControl()->findChild<QWidget*>(QString::fromLatin1(page)));
    const QImage picture = pictures.Take(form, QString::fromLatin1(page) + QStringLiteral(".png"));
    if (!shots.isEmpty())
      picture.save(shots + QStringLiteral("/verleihdaten-") + QString::fromLatin1(page) + QStringLiteral(".png"));
    // These widgets are looked for only while the first page is in front, as the other pages cover
    // it.
    if (form.PageControl()->currentIndex() == 0) {
      for (const char* name : {"VNameEdit", "SMTPServerEdit", "VerzugszinsSatzEdit"})
        ExpectSeen(form.Edit(QString::fromLatin1(name)), picture);
      ExpectSeen(form.TestmailButton(), picture);
    }
  }
  // The loop ends on the log page, so the memo is in front for this last picture.
  ExpectSeen(form.MailLogMemo(), pictures.Take(form, QStringLiteral("log.png")));
}

} // namespace
