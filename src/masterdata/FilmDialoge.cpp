/*
 * Each function builds its form as a local with the caller's widget as parent, hands over the key
 * and returns what ShowMe or exec reports.
 */
#include "masterdata/FilmDialoge.h"

#include "masterdata/FilmDatenUnit.h"
#include "masterdata/FilmLeihmietsatzUnit.h"
#include "masterdata/FilmVPFDatenUnit.h"
#include "masterdata/LizenzDatenUnit.h"

bool ShowFilmDaten(QWidget* parent, int& filmID, noxBearbeitungsModus modus)
{
  TFilmDatenForm form(parent);
  return form.ShowMe(filmID, modus, QString(), -1);
}

bool ShowFilmLeihmietsatz(QWidget* parent, int filmID)
{
  TFilmLeihmietsatzForm form(parent);
  form.SetID(filmID);
  return form.exec() == QDialog::Accepted;
}

bool ShowLizenzDaten(QWidget* parent, int filmID)
{
  // filmID is this function's own copy, unlike in ShowFilmDaten, so the caller's key stays
  // unchanged.
  TLizenzDatenForm form(parent);
  return form.ShowMe(filmID, bmBearbeitung, QString(), -1);
}

bool ShowFilmVPFDaten(QWidget* parent, int& vpfID, noxBearbeitungsModus modus, int filmID)
{
  TFilmVPFDatenForm form(parent);
  // Set before ShowMe, which receives only the key of the fee row.
  form.FilmID = filmID;
  return form.ShowMe(vpfID, modus, QString(), -1);
}
