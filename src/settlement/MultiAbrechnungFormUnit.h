#pragma once
// The partial-settlement grid: the result of one engagement typed as up to five partial lines
// (admissions, takings, VAT contained, levy, SPIO, advertising, RZ and a remark), a footer of
// column sums and the JSON text the lines are stored in with the booking (Buchung.AbrechnungJson),
// so that the grid can be shown again later.
//
// How the settlement dialog uses it (its button "..."): it creates one instance the first time and
// keeps it while it lives. Every time it opens the grid, it sets JsonString to the text last
// confirmed or stored with the booking (when there is one) or calls Init with its current texts,
// so that a cancelled opening leaves nothing behind. After exec() returned QDialog::Accepted it
// takes the sums BesucherString … RZString into its edits and stores JsonString with the booking.
// The grid knows no engagement and no database, so it works as well on its own.

#include "framework/util/noxBetrag.h"

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class MultiAbrechnungForm;
}
class QTableWidget;
class QTableWidgetItem;

class TMultiAbrechnungForm : public QDialog
{
  Q_OBJECT

public:
  // The columns in grid order; their captions are the JSON member names.
  enum TSpalte { Besucher, Kasse, MwSt, FFA, SPIO, Reklame, RZ, Bemerkung, SpaltenAnzahl };
  // Lines that can be typed; the row after them is the footer.
  static constexpr int TeilZeilen = 5;

  explicit TMultiAbrechnungForm(QWidget* parent = nullptr);
  ~TMultiAbrechnungForm() override;

  // Empties the grid: the header, five empty lines and the footer of sums.
  void InitGrid();
  // InitGrid, then the texts into line 1 under their columns.
  void Init(const QString& besucher, const QString& kasse, const QString& mwst, const QString& ffa, const QString& spio,
            const QString& reklame, const QString& rz, const QString& bemerkung);

  // The JSON text of the grid as last confirmed or set.
  QString JsonString() const { return fJsonString; }
  // Keeps the text and fills the grid from it: one object per row up to the footer, members by
  // column caption. A text that is empty, no JSON, not an array or an empty array leaves the grid
  // as it is.
  void SetJsonString(const QString& json);
  // The grid as JSON: an array of one object per row (the footer included), members in column
  // order, every value the cell's text; no line breaks.
  QString GridJson() const;

  // The sums handed back on confirming, as an edit takes them: admissions as a whole number, the
  // amounts with two decimals and no group separators ("1234,50"; the footer shows "1.234,50").
  QString BesucherString() const { return fBesucherString; }
  QString KasseString() const { return fSummen[Kasse]; }
  QString MwStString() const { return fSummen[MwSt]; }
  QString FFAString() const { return fSummen[FFA]; }
  QString SPIOString() const { return fSummen[SPIO]; }
  QString ReklameString() const { return fSummen[Reklame]; }
  QString RZString() const { return fSummen[RZ]; }

  QTableWidget* Grid() const;
  static QString SpaltenText(int spalte);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void ZeilenAnlegen(int zeilen);
  void SummenBerechnen();
  void Uebernehmen();
  int FussZeile() const;

  std::unique_ptr<Ui::MultiAbrechnungForm> fUi;
  QString fJsonString;
  QString fBesucherString;
  QString fSummen[SpaltenAnzahl];
  TnoxBetrag fSummenWerte[SpaltenAnzahl];
  qint64 fBesucherWert = 0;
};
