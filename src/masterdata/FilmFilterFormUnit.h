#pragma once
// Filter dialog of the films, for the film browser and the query engine's context "Film": company,
// titles, country, length, dates, versions, e-delivery depot and categories. The e-delivery depot
// restricts through table EDelivery after the generic clause, and a user restricted to certain
// companies only ever sees and finds those companies' films.

#include "framework/filter/FilterFormUnit.h"

#include <QtCore/QString>

namespace FilmFilterID {
constexpr int Verleih = 20001;
constexpr int Titel = 20002;
constexpr int Kurztitel = 20003;
constexpr int Originaltitel = 20004;
constexpr int Beifilm = 20005;
constexpr int Land = 20006;
constexpr int Laenge = 20007;
constexpr int Bundesstart = 20008;
constexpr int LizenzBis = 20009;
constexpr int FassungErste = 20010; // "Deutsch"; the ten versions follow in ascending ids
constexpr int FassungLetzte = 20019;
constexpr int Kategorie1 = 20020; // to 20023
constexpr int EDelivery = 20024;
constexpr int Aktiv = 20030;
} // namespace FilmFilterID

// The value list of a company or title criterion (20001 to 20005) over the in-memory copies; with
// permitted company ids (a comma list) only those companies and their films are listed.
QString FilmFilterListSQL(int gid, const QString& permittedVerleihIDs);

// The film WHERE clause: the generic clause, then the films delivered electronically by the chosen
// depots (the depot condition bracketed, so that "ungleich" choices cannot reach cinema rows),
// then the permitted companies of a restricted user. Empty parts add nothing.
QString ComposeFilmSQLWhere(const QString& basisWhere, const QString& eDeliveryCondition,
                            const QString& permittedVerleihIDs);

class TFilmFilterForm2 : public TFilterForm
{
  Q_OBJECT

public:
  explicit TFilmFilterForm2(QWidget* parent = nullptr);

  QString GetSQLWhere() override;

private:
  void AddRootKriterien(QTreeWidgetItem* root);
  void AddFassungen(QTreeWidgetItem* root);
  void AddKategorien(QTreeWidgetItem* root);

  QString fPermittedVerleihIDs;
};
