#pragma once
// The cinema editor's tests: a database of their own with messages and questions recorded, the
// inputs a new cinema needs, typing as a user does (the office contact follows the typed name), and
// the row counts of every table a save writes.

#include "ReferenzEditorTestSupport.h"

#include "framework/controls/TnoxSearchList.h"
#include "masterdata/TheaterDatenUnit.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtTest/QTest>

#include <memory>
#include <string>

// Opened as the network browser opens it: with the key of the record above as second key.
inline void Open(TnoxDatenBasisForm& form, int id, noxBearbeitungsModus mode, int id2)
{
  form.PrepareShow(id, mode, QString(), id2);
  form.show();
  QApplication::processEvents();
}

class TTheaterTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Recorder = std::make_unique<TFormServicesRecorder>();
    // every question is asked before the save's transaction begins, never while rows are locked
    TnoxFormServices& services = noxFormServices();
    services.AskYesNo = [this, ask = services.AskYesNo](const QString& text, const QString& title) {
      FrageInTransaktion = FrageInTransaktion || Session().InTransaction();
      return ask(text, title);
    };
    services.AskYesNoCancel = [this, ask = services.AskYesNoCancel](const QString& text, const QString& title) {
      FrageInTransaktion = FrageInTransaktion || Session().InTransaction();
      return ask(text, title);
    };
  }
  void TearDown() override
  {
    EXPECT_FALSE(FrageInTransaktion) << "a question was asked inside a transaction";
    Recorder.reset();
    TDatabaseTest::TearDown();
  }

  // What a new cinema in Hamburg needs besides its name.
  static TEingaben Pflichtfelder()
  {
    return {{"KlassifizierungIDComboBox", 1},    {"StatusIDComboBox", 1}, {"ProgrammIDComboBox", 2},
            {"BearbeiterIDComboBox", 2},         {"FFANrEdit", "4711"},   {"ZoneEdit", "2"},
            {"StrasseEdit", "  Elbchaussee 1 "}, {"PLZEdit", " 22763"},   {"OrtIDComboBox", 2}};
  }

  // Typed into the name field key by key.
  static void Tippen(TTheaterDatenForm& form, const QString& name)
  {
    auto* edit = Control<TnoxEdit>(form, QStringLiteral("TheaterEdit"));
    edit->clear();
    QTest::keyClicks(edit, name);
  }

  // Chosen in the operator list as a user confirms a hit.
  static void WaehleBetreiber(TTheaterDatenForm& form, int betreiberID)
  {
    auto* list = Control<TnoxSearchList>(form, QStringLiteral("BetreiberIDSearchList"));
    list->SetSearching(true);
    list->SetItemKey(betreiberID);
    list->Confirm();
  }

  // The rows of every table the editor writes: "Theater|Betreiber|Adresse|Kontakt|Haus".
  static QString Bestand()
  {
    QStringList counts;
    for (const char* table : {"Theater", "Betreiber", "Adresse", "Kontakt", "Haus"})
      counts << QString::number(Rows(QString::fromLatin1(table)));
    return counts.join(QLatin1Char('|'));
  }

  std::string Meldungen() const { return (Recorder->Messages + Recorder->Errors).join(QLatin1Char('|')).toStdString(); }

  std::unique_ptr<TFormServicesRecorder> Recorder;
  bool FrageInTransaktion = false;
};
