/*
 * Builds the criteria tree for filtering log entries, with its choices read from qryProtokoll. The
 * constructor does all the work: each AddKriterium hangs a field under one root, and ID lists pair
 * an ID with its Bezeichnung while text criteria query a Bezeichnung alone.
 */
#include "shell/ProtokollFilterForm.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/filter/FilterTypes.h"
#include "framework/filter/TFilterTreeItem.h"

TProtokollFilterForm::TProtokollFilterForm(QWidget* parent) : TFilterForm(parent, QStringLiteral("ProtokollFilterForm"))
{
  setWindowTitle(QStringLiteral("Protokolle filtern"));
  TFilterTreeItem* root = NewRoot();
  AddKriterium(root, QStringLiteral("Protokolltyp"), 170001, QStringLiteral("ProtokollTyp"),
               QStringLiteral("SELECT DISTINCT ProtokollTyp ID, ProtokollTypName Bezeichnung FROM qryProtokoll"),
               TFilterArt::IDListe);
  AddKriterium(root, QStringLiteral("Zeitstempel"), 170002, QStringLiteral("Zeitstempel"), QString(),
               TFilterArt::KalenderDatum);
  AddKriterium(root, QStringLiteral("Fehlerlevel"), 170003, QStringLiteral("Fehlerlevel"),
               QStringLiteral("SELECT DISTINCT Fehlerlevel ID, FehlerlevelName Bezeichnung FROM qryProtokoll"),
               TFilterArt::IDListe);
  // Checked only while the dialog is built, so an instance keeps its set of criteria for life;
  // other users get the first three.
  if (noxGlobals->UserIsZRAdmin()) {
    AddKriterium(root, QStringLiteral("Benutzer"), 170004, QStringLiteral("Benutzer"),
                 QStringLiteral("SELECT DISTINCT Benutzer Bezeichnung FROM qryProtokoll"), TFilterArt::Text);
    AddKriterium(root, QStringLiteral("Computer"), 170005, QStringLiteral("Computer"),
                 QStringLiteral("SELECT DISTINCT Computer Bezeichnung FROM qryProtokoll"), TFilterArt::Text);
  }
}
