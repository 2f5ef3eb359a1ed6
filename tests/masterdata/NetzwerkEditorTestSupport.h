#pragma once
// The chain, operator and screen editors as the network browser opens them (through ShowMe, with
// the dialog acting once shown), over the demo network: chain 2, its operator 3 and cinema 4 share
// address row 4. Messages and questions are recorded instead of shown.

#include "ReferenzEditorTestSupport.h"

#include "framework/controls/TnoxEdit.h"
#include "masterdata/KontaktBearbeitenFrameUnit.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>
#include <QtTest/QTest>

#include <string>

class TNetzwerkEditorTest : public TDatabaseTest
{
protected:
  std::string Meldungen() const { return (fServices.Messages + fServices.Errors).join(QLatin1Char('|')).toStdString(); }

  // The rows of the tables an editor writes, to show that a refused save left them all alone.
  static QString Bestand()
  {
    QStringList counts;
    for (const char* table : {"Adresse", "Kontakt", "Konzern", "Betreiber", "Haus"})
      counts << QString::number(Rows(QString::fromLatin1(table)));
    return counts.join(QLatin1Char('/'));
  }

  TFormServicesRecorder fServices;
};

// Shows `form` modally as a caller does and lets `act` work on it once it is up; true when the
// dialog closed with OK, and `id` then holds the record's key.
template <class TForm, class TAction>
bool ShowAndAct(TForm& form, int& id, noxBearbeitungsModus mode, const QString& context, int id2, TAction act)
{
  TModalDriver driver([&act](TForm* dialog) { act(*dialog); });
  const bool ok = form.ShowMe(id, mode, context, id2);
  EXPECT_TRUE(driver.Shown());
  return ok;
}

// Types `text` into the edit as a user does, after clearing it.
inline void Tippen(TnoxEdit* edit, const QString& text)
{
  edit->clear();
  QTest::keyClicks(edit, text);
}

// The office block's name and note fields of an editor.
inline TKontaktBearbeitenFrame* KontaktBlock(const QWidget& form)
{
  return Control<TKontaktBearbeitenFrame>(form, QStringLiteral("KontaktBearbeitenFrame"));
}
