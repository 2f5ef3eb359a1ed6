#pragma once
// Filter dialog of the contacts, for the contact browser and the query engine's context "Kontakt".
// A contact is found through the roles it holds: the chain, operator and cinema criteria pass the
// contacts that hold a role at the chosen records, the role flags those that hold (or do not hold)
// a role of that kind anywhere.

#include "framework/filter/FilterFormUnit.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

namespace KontaktFilterID {
constexpr int Kontakt = 100001;
constexpr int EMail = 100002;
constexpr int Konzern = 100003;
constexpr int Betreiber = 100004;
constexpr int TheaterName = 100005;
constexpr int TheaterBezirk = 100006;
constexpr int TheaterOrt = 100007;
constexpr int TheaterGroesse = 100012;
constexpr int TheaterKlassifizierung = 100013;
constexpr int TheaterProgramm = 100014;
constexpr int IstBetreiberkontakt = 100015;
constexpr int IstBuchhaltungskontakt = 100016;
constexpr int IstMarketingkontakt = 100017;
constexpr int IstSocialMediaKontakt = 100018;
constexpr int IstExternerDispokontakt = 100019;
constexpr int IstKonzernbuerokontakt = 100020;
constexpr int IstKonzernkontaktAllgemein = 100021;
constexpr int IstTheaterkontakt = 100022;
constexpr int IstDispokontakt = 100023;
constexpr int BetreiberKategorie1 = 100024;
constexpr int BetreiberKategorie2 = 100025;
} // namespace KontaktFilterID

// The conditions of the dialog's criteria by id; a criterion without condition is absent or empty.
using TKontaktFilterBedingungen = QHash<int, QString>;

// The operators in the chosen operator categories as a comma list of ids, read from the database;
// empty when no operator is in them, none when no category is chosen. Errors propagate.
std::optional<QString> KategorieBetreiberIDs(const TKontaktFilterBedingungen& bedingungen);

// The contact WHERE clause from the conditions and the operators of the chosen categories. It
// starts " WHERE (KontaktID > 0 " and ends ")"; categories that hold no operator match nothing.
QString ComposeKontaktSQLWhere(const TKontaktFilterBedingungen& bedingungen,
                               const std::optional<QString>& kategorieBetreiberIDs);

class TKontaktFilterForm : public TFilterForm
{
  Q_OBJECT

public:
  explicit TKontaktFilterForm(QWidget* parent = nullptr);

  // The clause from the current selections; it is also kept in FSQLWhere.
  QString GetSQLWhere() override;
  TKontaktFilterBedingungen Bedingungen() const;

private:
  void AddBetreiber(QTreeWidgetItem* root);
  void AddTheater(QTreeWidgetItem* root);
  void AddFunktionen(QTreeWidgetItem* root);
  void AddRootKriterien(QTreeWidgetItem* root);
};
